// How a weights file fits the network in the current state: read once as
// kerno reads it (one "%f " field per weight), counting what it holds.
#pragma once

#include <string>

namespace kerno::tool {

struct weights_report {
    bool opened = false;
    long long read_failed_at = -1; // bytes read before a read failed (a folder, a device
                                   // error), or -1: kerno then stops as for a missing file
    long long expected = 0;       // the network's number of weights
    long long numbers = 0;        // weights that found a number
    long long first_missing = -1; // the first weight (file order) that found none, or -1
    long long stop_line = 0;      // line of the first field that is not a number, or 0
    std::string stop_word;        // that field, printable, when reading stayed there
    bool cut_number = false;      // the last number ends the file with no line end after it
    long long extra_line = 0;     // line of the first number beyond the last weight, or 0
};

// With `load`, also stores each number read into its weight, as kerno's
// loader does: the file is read once, so a pipe works too.
weights_report inspect_weights(const std::string &path, bool load = false);

// True when the file holds exactly the network's weights, whole (and every
// read succeeded).
bool weights_fit(const weights_report &report);

// What is wrong, in a sentence per problem (empty when the file fits).
std::string describe_weights_problems(const weights_report &report);

// The k-th weight (0-based) of the file order, as "input 0 to hidden 3".
std::string weight_name(long long k);

} // namespace kerno::tool
