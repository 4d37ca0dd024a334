// Training from many seeds' starting weights, in parallel processes (the
// engine is one global state per process), and the summary a class reads.
#pragma once

#include <string>
#include <vector>

#include "curve.h"

namespace kerno::tool {

struct seed_run {
    int seed;
    int completed_at; // 0: not learnt
    float final_error;
};

// How many worker processes a sweep starts by default: the online cores (1
// where the tool trains the seeds itself, without workers).
int worker_processes_available();

// For every seed from `first` to `last`: the weights kerno draws when its
// clock's low 16 bits are the seed, trained by the engine under `rule`.
// Forks `jobs` worker processes; results come back in seed order. Returns
// false when a worker could not be started or did not report.
bool sweep_seeds(int first, int last, int jobs, const stop_rule &rule, std::vector<seed_run> &runs);

// The text summary: how many learnt, cycles (min, median, max), final
// errors, a histogram of the cycles and the seeds that did not learn.
std::string sweep_summary(const std::vector<seed_run> &runs, const std::string &definition,
                          const stop_rule &rule);
// The histogram as a standalone SVG chart.
std::string sweep_svg(const std::vector<seed_run> &runs, const std::string &definition,
                      const stop_rule &rule);

} // namespace kerno::tool
