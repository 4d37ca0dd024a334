// Training from many seeds' starting weights, at one or many learning rates
// and momenta, in parallel processes (the engine is one global state per
// process), and the summaries a class reads: a histogram for one rate and
// momentum, a heat map of where learning works for many.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "curve.h"

namespace kerno::tool {

// What a sweep trains: every seed from first_seed to last_seed at every
// pair of rate and momentum (cells in momentum-major order: cell =
// momentum index * rates + rate index).
struct sweep_plan {
    int first_seed = 0;
    int last_seed = 0;
    std::vector<float> rates;   // at least one
    std::vector<float> momenta; // at least one
    stop_rule rule{};
    int seeds() const { return last_seed - first_seed + 1; }
    int cells() const { return static_cast<int>(rates.size() * momenta.size()); }
    bool is_grid() const { return rates.size() > 1 || momenta.size() > 1; }
};

struct seed_run {
    int seed;
    int cell;
    int completed_at; // 0: not learnt
    float final_error;
};

// How many worker processes a sweep starts by default: the online cores (1
// where the tool trains the seeds itself, without workers).
int worker_processes_available();

// One run: the weights kerno draws when its clock's low 16 bits are `seed`,
// trained by the engine under `rule` at `rate` and `momentum_value`.
seed_run train_from_seed(int seed, float rate, float momentum_value, const stop_rule &rule);

// A progress line on standard error ("sweep: 1200 of 4000 runs") when it
// is a terminal, shown once the sweep has run a second and redrawn at most
// ten times a second; the line is cleared when every run is in. Empty where
// standard error is no terminal.
std::function<void(int done)> terminal_progress(int total);

// Run k of the plan (cell k / seeds, seed first_seed + k % seeds), from
// that seed's starting weights at the cell's rate and momentum. It leaves
// kerno::learn_rate and kerno::momentum at the cell's values.
seed_run run_of_plan(const sweep_plan &plan, int k);

// Every run of the plan, shared among `jobs` worker processes that report
// as they finish; `progress` (when given) hears the count of runs done.
// Results come back in cell then seed order. Returns false when a worker
// could not be started or did not report. A SIGTERM or SIGINT to the tool
// ends the workers, waits for them, and then ends the tool by that signal.
bool sweep_runs(const sweep_plan &plan, int jobs, const std::function<void(int done)> &progress,
                std::vector<seed_run> &runs);

// Reads fixed-size records from every descriptor as they arrive until each
// has ended, whatever order the writers finish in; `record` hears each
// record. Returns false when a descriptor ended inside a record or a read
// failed; `interrupted` (polled between reads) ends the gathering early.
bool gather_records(const std::vector<int> &descriptors, std::size_t record_size,
                    const std::function<void(const char *record)> &record,
                    const std::function<bool()> &interrupted);

// Seed sweep (one rate and momentum): the text summary (how many learnt,
// cycles min, median and max, final errors, a histogram, the seeds that did
// not learn) and the histogram as a standalone SVG chart.
std::string sweep_summary(const std::vector<seed_run> &runs, const std::string &definition,
                          const sweep_plan &plan);
std::string sweep_svg(const std::vector<seed_run> &runs, const std::string &definition,
                      const sweep_plan &plan);

// Seed sweep as CSV: seed, cycles to learn (empty when not learnt), final error.
std::string seeds_csv(const std::vector<seed_run> &runs, const sweep_plan &plan);

// Parameter sweep: per cell the fraction of seeds that learnt and the
// median cycles of those that did, as text tables, CSV rows and a heat map.
std::string grid_summary(const std::vector<seed_run> &runs, const std::string &definition,
                         const sweep_plan &plan);
std::string grid_csv(const std::vector<seed_run> &runs, const sweep_plan &plan);
// grid_csv in its two parts, for a sweep gathered cell by cell (the page's
// workers): the comment and header lines, and the rows of cells
// [first_cell, end_cell) from `runs`, which hold every run of those cells.
std::string grid_csv_head(const sweep_plan &plan);
std::string grid_csv_rows(const std::vector<seed_run> &runs, const sweep_plan &plan, int first_cell,
                          int end_cell);
std::string grid_svg(const std::vector<seed_run> &runs, const std::string &definition,
                     const sweep_plan &plan);

// "0.1:2:20" (twenty values from 0.1 to 2, ends included), "0.1,0.5,1" or
// one value, each the float nearest to what is written; false when the text
// is none of these or holds more than 200 values.
bool parameter_values(const std::string &text, std::vector<float> &values);

// The seeds, rates and momenta of `kernotool sweep --seeds SEEDS [--rate
// RATES] [--momentum MOMENTA]` into `plan` (a null text: that option not
// given, so the run's kerno::learn_rate or kerno::momentum); the stop rule is
// left as it is. False, saying why, for a value refused or more than
// 10,000,000 runs.
bool read_sweep_plan(const std::string &seeds, const std::string *rates, const std::string *momenta,
                     sweep_plan &plan, std::string &why);

} // namespace kerno::tool
