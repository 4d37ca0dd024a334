// The engine's learning cycle against the literal reference, to the bit: after
// every cycle w, old_weight_diff, h, o and the error must be identical, on a
// table of shapes and patterns chosen to reach every path of the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "fake_platform.h"
#include "literal_learning.h"
#include "network_state.h"
#include "platform.h"
#include "training_loop.h"

namespace kerno {
namespace {

struct snapshot {
    float w[node_slots][node_slots];
    float old_weight_diff[node_slots][node_slots];
    float h[example_rows][node_slots];
    float o[example_rows][node_slots];
    float error;
};

snapshot take_snapshot(float cycle_error) {
    snapshot s{};
    std::memcpy(s.w, w, sizeof w);
    std::memcpy(s.old_weight_diff, old_weight_diff, sizeof old_weight_diff);
    std::memcpy(s.h, h, sizeof h);
    std::memcpy(s.o, o, sizeof o);
    s.error = cycle_error;
    return s;
}

void restore(const snapshot &s) {
    std::memcpy(w, s.w, sizeof w);
    std::memcpy(old_weight_diff, s.old_weight_diff, sizeof old_weight_diff);
    std::memcpy(h, s.h, sizeof h);
    std::memcpy(o, s.o, sizeof o);
}

// Compares bit patterns and names the first cell that differs.
std::string first_difference(const snapshot &engine, const snapshot &literal) {
    auto compare = [](const char *name, const float *a, const float *b, int rows) -> std::string {
        for (int cell = 0; cell < rows * node_slots; ++cell) {
            if (std::memcmp(&a[cell], &b[cell], sizeof(float)) != 0) {
                char text[160];
                std::snprintf(text, sizeof text, "%s[%d][%d]: engine %a, reference %a", name,
                              cell / node_slots, cell % node_slots, static_cast<double>(a[cell]),
                              static_cast<double>(b[cell]));
                return text;
            }
        }
        return "";
    };
    std::string found = compare("w", &engine.w[0][0], &literal.w[0][0], node_slots);
    if (found.empty()) {
        found = compare("old_weight_diff", &engine.old_weight_diff[0][0],
                        &literal.old_weight_diff[0][0], node_slots);
    }
    if (found.empty()) {
        found = compare("h", &engine.h[0][0], &literal.h[0][0], example_rows);
    }
    if (found.empty()) {
        found = compare("o", &engine.o[0][0], &literal.o[0][0], example_rows);
    }
    if (found.empty() && std::memcmp(&engine.error, &literal.error, sizeof(float)) != 0) {
        found = "error differs";
    }
    return found;
}

enum class patterns { real, binary, large, tiny, with_infinity, with_nan };

struct network {
    const char *name;
    int input[2], hidden[2], output[2];
    int examples;
    patterns kind;
    int cycles;
};

// Values from the platform's generator: reals in [-1, 1), 0 and 1, large
// values, or 0 and tiny subnormals of either sign, whose terms round to zeros
// of either sign or to the smallest subnormals: a running sum becomes -0, and
// a change of weight rounds to -0.
float draw(patterns kind) {
    const int r = platform::next_random();
    switch (kind) {
    case patterns::binary:
        return static_cast<float>(r % 2);
    case patterns::large:
        return static_cast<float>(r % 2001 - 1000) * 1e3f;
    case patterns::tiny:
        return static_cast<float>(r % 5 - 2) * 0x1p-143f;
    default:
        return static_cast<float>(r % 2001 - 1000) / 1000.0f;
    }
}

void set_up(const network &net) {
    fake::reset();
    platform::seed_generator(4242);
    first_node_in_input = net.input[0];
    last_node_in_input = net.input[1];
    first_node_in_hidden = net.hidden[0];
    last_node_in_hidden = net.hidden[1];
    first_node_in_output = net.output[0];
    last_node_in_output = net.output[1];
    num_of_train_egs = net.examples;
    for (int e = 1; e <= net.examples; ++e) {
        for (int n = net.input[0]; n <= net.input[1]; ++n) {
            i[e][n] = draw(net.kind);
        }
        for (int n = net.output[0]; n <= net.output[1]; ++n) {
            t[e][n] = static_cast<float>(platform::next_random() % 2);
        }
    }
    // One non-finite input per network, so that a NaN does not hide what an
    // infinity alone must do (0 * infinity must still reach the sums).
    if (net.kind == patterns::with_infinity) {
        i[2][net.input[0]] = INFINITY;
    }
    if (net.kind == patterns::with_nan) {
        i[3][net.input[1]] = NAN;
    }
    for (int from = 0; from < node_slots; ++from) {
        for (int to = 0; to < node_slots; ++to) {
            w[from][to] = draw(patterns::real);
        }
    }
}

TEST(Differential, EngineMatchesTheLiteralReferenceAfterEveryCycle) {
    const network networks[] = {
        {"largest, real patterns", {0, 9}, {10, 19}, {20, 29}, 29, patterns::real, 200},
        {"largest, binary patterns", {0, 9}, {10, 19}, {20, 29}, 29, patterns::binary, 200},
        {"layers in reverse order", {20, 29}, {10, 19}, {0, 9}, 29, patterns::binary, 100},
        {"one input, one hidden", {5, 5}, {7, 7}, {0, 3}, 7, patterns::real, 300},
        {"wide input, narrow hidden", {0, 24}, {25, 26}, {27, 29}, 13, patterns::binary, 300},
        {"large inputs saturate", {0, 3}, {4, 8}, {9, 10}, 6, patterns::large, 300},
        {"tiny inputs, sums of -0", {0, 5}, {6, 9}, {10, 12}, 12, patterns::tiny, 100},
        {"an infinite input", {0, 3}, {4, 8}, {9, 10}, 6, patterns::with_infinity, 50},
        {"a NaN input", {0, 3}, {4, 8}, {9, 10}, 6, patterns::with_nan, 50},
        {"empty hidden range", {0, 3}, {5, 4}, {9, 10}, 6, patterns::real, 20},
        {"empty output range", {0, 3}, {4, 8}, {10, 9}, 6, patterns::real, 20},
        {"empty input range", {4, 3}, {4, 8}, {9, 10}, 6, patterns::real, 50},
        {"no examples", {0, 3}, {4, 8}, {9, 10}, 0, patterns::real, 20},
    };
    for (const network &net : networks) {
        SCOPED_TRACE(net.name);
        set_up(net);
        for (int cycle = 1; cycle <= net.cycles; ++cycle) {
            const snapshot before = take_snapshot(0.0f);
            const snapshot literal = take_snapshot(reference::learning_cycle());
            restore(before);
            const snapshot engine = take_snapshot(learning_cycle());
            const std::string difference = first_difference(engine, literal);
            ASSERT_EQ(difference, "") << "after cycle " << cycle;
        }
    }
}

} // namespace
} // namespace kerno
