// Helpers for tests that run the whole dialogue on the scripted platform.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fake_platform.h"

// Not "testing": inside namespace kerno that name would hide GoogleTest's.
namespace kerno::test_helpers {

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

inline std::uint32_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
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

