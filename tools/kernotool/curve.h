// Training without the dialogue, and the learning curve as CSV rows and a
// standalone SVG line chart (one or several curves).
#pragma once

#include <string>
#include <vector>

#include "engine/network_state.h"

namespace kerno::tool {

// The stop rule of kerno's training loop with its two numbers open for "what
// if" runs: at most `cycles` cycles, done when a cycle's error is below `stop`.
struct stop_rule {
    int cycles;
    float stop;
};
stop_rule kernos_stop_rule();

// Trains the network in the current state with the engine's learning cycle.
// Appends every cycle's error to `errors` (when given) and returns the cycle
// that completed training, or 0 when it was not learnt. `watch` (when given)
// is called before each cycle and after it.
struct cycle_watch {
    virtual void before_cycle() {}
    virtual void after_cycle() {}
    virtual ~cycle_watch() = default;
};
int train_with(const stop_rule &rule, std::vector<float> *errors, cycle_watch *watch = nullptr);

// Examples of another definition with the same layers (held out of
// training), kept while the training definition is in the state.
struct example_set {
    std::string name;
    int count = 0;
    float inputs[example_rows][node_slots] = {};
    float targets[example_rows][node_slots] = {};
};
// The current state's examples.
void keep_examples(example_set &set);
// The engine's forward step and error measure on `set`'s examples with the
// current weights; the state's own examples and activations are left as
// they were.
float error_on(const example_set &set);
// One example's squared error from the stored activations, formed as the
// engine's error measure forms the sum (extended terms, float running sum).
float example_error(int example);

struct curve {
    std::string label;         // the weights file it started from
    std::vector<float> errors; // one per cycle
    int completed_at = 0;      // 0: not learnt
    // With --test: the held-out examples' error with the weights after
    // each cycle; with --per-example: each example's share of each cycle's
    // error (per_example[k - 1] for example k).
    std::vector<float> held_out = {};
    std::vector<std::vector<float>> per_example = {};
};

struct chart {
    std::string definition; // named in the title
    stop_rule rule;
    bool log_axis = false;
    std::string held_out = {}; // the held-out definition, when drawn
};

// cycle,error[,error...] with each error as the float it is (nine
// significant digits); a comment line first when the stop rule is not kerno's.
std::string curve_csv(const std::vector<curve> &curves, const chart &about);
// A line chart of the error over the cycles, with axes, ticks, the stopping
// threshold marked and a title naming the definition and the outcome.
std::string curve_svg(const std::vector<curve> &curves, const chart &about);

// What differs from kerno's fixed parameters, e.g. "at most 500 cycles
// (kerno: 10000)", the learning rate and momentum of the network state
// included; empty when nothing does.
std::string differences_from_kerno(const stop_rule &rule);

// "%.Ng" style formatting of one number.
std::string format(const char *pattern, double value);

} // namespace kerno::tool
