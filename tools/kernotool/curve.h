// Training without the dialogue, and the learning curve as CSV rows and a
// standalone SVG line chart (one or several curves).
#pragma once

#include <string>
#include <vector>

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
// that completed training, or 0 when it was not learnt.
int train_with(const stop_rule &rule, std::vector<float> *errors);

struct curve {
    std::string label;         // the weights file it started from
    std::vector<float> errors; // one per cycle
    int completed_at = 0;      // 0: not learnt
};

struct chart {
    std::string definition; // named in the title
    stop_rule rule;
    bool log_axis = false;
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

// XML text: markup characters escaped, control bytes and bytes that are not
// UTF-8 replaced by U+FFFD, so the document stays well-formed.
std::string xml_text(const std::string &text);

// "%.Ng" style formatting of one number.
std::string format(const char *pattern, double value);

} // namespace kerno::tool
