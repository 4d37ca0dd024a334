// Helpers for tests that run the whole dialogue on the scripted platform.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bits.h"
#include "fake_platform.h"
#include "engine/network_state.h"

// Not "testing": inside namespace kerno that name would hide GoogleTest's.
namespace kerno::test_helpers {

// Input nodes 0..1, hidden node 2 (output node 3), one example whose two
// inputs reach node 2 through weights w0 and w1.
inline void two_inputs_one_hidden(float w0, float w1, float in0, float in1) {
    fake::reset();
    first_node_in_input = 0;
    last_node_in_input = 1;
    first_node_in_hidden = last_node_in_hidden = 2;
    first_node_in_output = last_node_in_output = 3;
    num_of_train_egs = 1;
    w[0][2] = w0;
    w[1][2] = w1;
    i[1][0] = in0;
    i[1][1] = in1;
}

// Runs the program on a definition stored as "net" with `answers` on standard
// input (the file name "net" is typed first), the clock pinned to `clock`.
// Extra files, such as a weights file to load, come as name and contents pairs.
inline int run_definition(const std::string &definition, const std::string &answers,
                          const std::vector<std::string> &arguments = {}, long long clock = 0,
                          const std::vector<std::pair<std::string, std::string>> &files = {}) {
    fake::reset();
    fake::set_file("net", definition);
    for (const auto &[name, contents] : files) {
        fake::set_file(name, contents);
    }
    fake::set_clock(clock);
    fake::set_console_input("net\n" + answers);
    return fake::run_program(arguments);
}

inline bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Whether the output ends with `message` (the end of an error message),
// whatever line breaks follow either.
inline bool ends_with_message(std::string output, std::string message) {
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    return output.size() >= message.size() &&
           output.compare(output.size() - message.size(), message.size(), message) == 0;
}

} // namespace kerno::test_helpers

