// The fuzzed entry points. A fatal error ends the scripted program by an
// exception, which is an ordinary outcome here.
#include "harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "backprop.h"
#include "definition_reader.h"
#include "fake_platform.h"
#include "literal_learning.h"
#include "network_state.h"
#include "output_report.h"
#include "training_loop.h"
#include "weights_file.h"

namespace kerno::fuzz {

namespace {
std::string as_text(const std::uint8_t *data, std::size_t size) {
    return std::string(reinterpret_cast<const char *>(data), size);
}

// Takes the text up to the next NUL (or the end) off the front of `rest`.
std::string next_part(std::string_view &rest) {
    const std::size_t end = rest.find('\0');
    std::string part(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
}

constexpr int cycles_after_reading = 3;
} // namespace

void definition_reader(const std::uint8_t *data, std::size_t size) {
    fake::reset();
    fake::set_file("net", as_text(data, size));
    fake::set_console_input("net\n");
    try {
        init();
        for (int cycle = 0; cycle < cycles_after_reading; ++cycle) {
            error = learning_cycle();
        }
        print_output();
    } catch (const fake::program_ended &) {
    }
}

void weights_reader(const std::uint8_t *data, std::size_t size) {
    fake::reset();
    fake::set_file("net", "0 9 10 19 20 29 0 test");
    fake::set_file("in.wts", as_text(data, size));
    fake::set_console_input("net in.wts out.wts\n");
    try {
        init();
        get_weights();
        print_weights();
    } catch (const fake::program_ended &) {
    }
}

void whole_run(const std::uint8_t *data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> arguments;
    if (!rest.empty() && rest.front() == 'b') {
        arguments.push_back("beginner");
        rest.remove_prefix(1);
    }
    const std::string definition = next_part(rest);
    const std::string weights = next_part(rest);
    const std::string answers(rest);
    fake::reset();
    fake::set_file("net", definition);
    fake::set_file("w", weights);
    fake::set_console_input(answers);
    fake::run_program(arguments);
}

} // namespace kerno::fuzz

namespace kerno::fuzz {

namespace {
// Everything a learning cycle writes.
struct cycle_state {
    float w[node_slots][node_slots];
    float old_weight_diff[node_slots][node_slots];
    float h[example_rows][node_slots];
    float o[example_rows][node_slots];
    float error;
};

cycle_state take(float cycle_error) {
    cycle_state s{};
    std::memcpy(s.w, w, sizeof w);
    std::memcpy(s.old_weight_diff, old_weight_diff, sizeof old_weight_diff);
    std::memcpy(s.h, h, sizeof h);
    std::memcpy(s.o, o, sizeof o);
    s.error = cycle_error;
    return s;
}

void put_back(const cycle_state &s) {
    std::memcpy(w, s.w, sizeof w);
    std::memcpy(old_weight_diff, s.old_weight_diff, sizeof old_weight_diff);
    std::memcpy(h, s.h, sizeof h);
    std::memcpy(o, s.o, sizeof o);
}

constexpr int compared_cycles = 8;
} // namespace

void engine_vs_reference(const std::uint8_t *data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    fake::reset();
    fake::set_file("net", next_part(rest));
    fake::set_console_input("net\n");
    try {
        init();
    } catch (const fake::program_ended &) {
        return;
    }
    if (!rest.empty()) { // an input without weights keeps the drawn ones
        std::memcpy(w, rest.data(), std::min(rest.size(), sizeof w));
    }
    for (int cycle = 1; cycle <= compared_cycles; ++cycle) {
        const cycle_state before = take(0.0f);
        const cycle_state literal = take(reference::learning_cycle());
        put_back(before);
        const cycle_state engine = take(learning_cycle());
        // Stored NaNs are all 0x7FC00000, so the bytes must match exactly.
        if (std::memcmp(&engine, &literal, sizeof engine) != 0) {
            std::fprintf(stderr, "engine and literal reference differ after cycle %d\n", cycle);
            std::abort();
        }
    }
}

} // namespace kerno::fuzz
