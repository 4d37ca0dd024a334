// The fuzzed entry points. A fatal error ends the scripted program by an
// exception, which is an ordinary outcome here.
#include "harness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/backprop.h"
#include "program/dialogue.h"
#include "fake_platform.h"
#include "learning_parameters.h"
#include "state_snapshot.h"
#include "literal_learning.h"
#include "engine/network_state.h"
#include "program/output_report.h"
#include "exact/pair_cycle.h"
#include "exact/scalar_cycle.h"
#include "engine/training_loop.h"
#include "exact/vector_cycle.h"
#include "text/weights_file.h"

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

// Reads the fuzzed bytes in order, and zeros once they run out.
class byte_source {
  public:
    byte_source(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    unsigned next() { return used_ < size_ ? data_[used_++] : 0u; }
    // Raw float bits (NaN, infinities and subnormals included) when `raw`;
    // else a 16-bit integer times 2^-scale: few significant bits, any size.
    float value(bool raw, int scale) {
        if (raw) {
            const std::uint32_t bits = next_word();
            float result;
            std::memcpy(&result, &bits, sizeof result);
            return result;
        }
        const auto integer = static_cast<std::int16_t>(next() << 8 | next());
        return static_cast<float>(std::ldexp(static_cast<double>(integer), -scale));
    }

    // Four bytes, the first one highest.
    std::uint32_t next_word() {
        std::uint32_t word = 0;
        for (int byte = 0; byte < 4; ++byte) {
            word = word << 8 | next();
        }
        return word;
    }

  private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t used_ = 0;
};

using network_state_copy = test_helpers::state_snapshot;
using test_helpers::same_bits;

constexpr int vector_cycles = 3;

} // namespace

void vector_cycle(const std::uint8_t *data, std::size_t size) {
    reset_network_state();
    byte_source bytes(data, size);
    int sizes[3];
    for (int &layer_size : sizes) {
        layer_size = 1 + static_cast<int>(bytes.next() % 10);
    }
    // Layer order: one of the six permutations; then where the first starts.
    static const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    const int *order = orders[bytes.next() % 6];
    int start = static_cast<int>(bytes.next() % static_cast<unsigned>(node_slots + 1 - sizes[0] - sizes[1] - sizes[2]));
    int ranges[3][2];
    for (int position = 0; position < 3; ++position) {
        const int layer = order[position];
        ranges[layer][0] = start;
        ranges[layer][1] = start + sizes[layer] - 1;
        start += sizes[layer];
    }
    first_node_in_input = ranges[0][0];
    last_node_in_input = ranges[0][1];
    first_node_in_hidden = ranges[1][0];
    last_node_in_hidden = ranges[1][1];
    first_node_in_output = ranges[2][0];
    last_node_in_output = ranges[2][1];
    num_of_train_egs = 1 + static_cast<int>(bytes.next() % most_examples);
    const unsigned mode = bytes.next();
    const bool raw = mode % 4 == 0;
    const int scale = static_cast<int>(mode / 4 % 64);
    for (int e = 1; e <= num_of_train_egs; ++e) {
        for (int n = first_node_in_input; n <= last_node_in_input; ++n) {
            i[e][n] = bytes.value(raw, scale);
        }
        for (int n = first_node_in_output; n <= last_node_in_output; ++n) {
            t[e][n] = bytes.value(raw, scale);
        }
    }
    for (auto &row : w) {
        for (float &weight : row) {
            weight = bytes.value(raw, scale);
        }
    }
    // Then, unless the next byte is 0 or missing (the program's values), a
    // rate and a momentum drawn over the admitted range from eight bytes.
    if (bytes.next() != 0) {
        learn_rate = test_helpers::drawn_rate(bytes.next_word());
        momentum = test_helpers::drawn_momentum(bytes.next_word());
    }
    // The scalar certified cycle on every machine; the pair cycle where the
    // build has it; the vector cycle where the CPU has it.
    const struct {
        bool (*runs_here)();
        float (*cycle)(fallback_tally *tally);
    } paths[] = {
        {[] { return true; }, [](fallback_tally *tally) { return scalar_learning_cycle(tally); }},
        {pair_cycle_supported, [](fallback_tally *tally) { return pair_learning_cycle(tally); }},
        {vector_cycle_supported, [](fallback_tally *tally) { return vector_learning_cycle(tally); }},
    };
    for (const auto &path : paths) {
        if (!path.runs_here()) {
            continue;
        }
        const network_state_copy start_state = test_helpers::take_snapshot(0.0f);
        for (int cycle = 0; cycle < vector_cycles; ++cycle) {
            const network_state_copy before = test_helpers::take_snapshot(0.0f);
            const network_state_copy literal = test_helpers::take_snapshot(reference::learning_cycle());
            test_helpers::restore(before);
            fallback_tally tally;
            const network_state_copy tried = test_helpers::take_snapshot(path.cycle(&tally));
            // A cycle left to the engine is the engine's differential test's
            // business (in clang builds the engine and the reference may
            // disagree on the sign of a NaN); the fuzzed networks stop there.
            if (tally.engine_cycles > 0) {
                break;
            }
            if (!same_bits(literal, tried)) {
                __builtin_trap();
            }
        }
        test_helpers::restore(start_state);
    }
}

namespace {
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
    // Eight bytes after the weights draw a rate and a momentum over the
    // admitted range; without them the program's values stay.
    if (rest.size() >= sizeof w + 8) {
        std::uint32_t words[2];
        std::memcpy(words, rest.data() + sizeof w, sizeof words);
        learn_rate = test_helpers::drawn_rate(words[0]);
        momentum = test_helpers::drawn_momentum(words[1]);
    }
    for (int cycle = 1; cycle <= compared_cycles; ++cycle) {
        const network_state_copy before = test_helpers::take_snapshot(0.0f);
        const network_state_copy literal = test_helpers::take_snapshot(reference::learning_cycle());
        test_helpers::restore(before);
        const network_state_copy engine = test_helpers::take_snapshot(learning_cycle());
        // Stored NaNs are all 0x7FC00000, so the bytes must match exactly.
        if (!same_bits(engine, literal)) {
            std::fprintf(stderr, "engine and literal reference differ after cycle %d\n", cycle);
            std::abort();
        }
    }
}

} // namespace kerno::fuzz
