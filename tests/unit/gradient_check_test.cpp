// The first weight update of a run against an independent oracle: central
// differences of half the summed squared error, computed in double from a
// forward pass written here. With no previous change the momentum term is
// zero, so every weight must move by minus learn_rate (one half) times its
// gradient.
#include <gtest/gtest.h>

#include <cmath>

#include "fake_platform.h"
#include "engine/network_state.h"
#include "engine/training_loop.h"

namespace kerno {
namespace {

// Inputs 0..2, hidden 3..5, outputs 6..7, four examples. The weights are
// spread over -0.9..0.9 and the targets sit away from the outputs, so that
// most gradients are far from zero.
constexpr int first_input = 0, last_input = 2;
constexpr int first_hidden = 3, last_hidden = 5;
constexpr int first_output = 6, last_output = 7;
constexpr int example_count = 4;

void set_up_network() {
    fake::reset();
    first_node_in_input = first_input;
    last_node_in_input = last_input;
    first_node_in_hidden = first_hidden;
    last_node_in_hidden = last_hidden;
    first_node_in_output = first_output;
    last_node_in_output = last_output;
    num_of_train_egs = example_count;
    train = 1;
    const float inputs[example_count][3] = {
        {1.0f, 0.0f, 0.5f}, {0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f}, {0.25f, 0.75f, 1.0f}};
    const float targets[example_count][2] = {{0.9f, 0.1f}, {0.1f, 0.9f}, {0.9f, 0.9f}, {0.1f, 0.1f}};
    for (int e = 0; e < example_count; ++e) {
        for (int m = 0; m < 3; ++m) {
            i[e + 1][first_input + m] = inputs[e][m];
        }
        for (int k = 0; k < 2; ++k) {
            t[e + 1][first_output + k] = targets[e][k];
        }
    }
    int seed = 0;
    auto next_weight = [&seed] { return static_cast<float>((seed++ * 7 % 19) - 9) / 10.0f; };
    for (int from = first_input; from <= last_input; ++from) {
        for (int to = first_hidden; to <= last_hidden; ++to) {
            w[from][to] = next_weight();
        }
    }
    for (int from = first_hidden; from <= last_hidden; ++from) {
        for (int to = first_output; to <= last_output; ++to) {
            w[from][to] = next_weight();
        }
    }
}

// Half the summed squared error of the network with weights `weights`, all in
// double: the quantity whose gradient the update follows.
double half_squared_error(const double (&weights)[node_slots][node_slots]) {
    auto sigmoid = [](double x) { return 1.0 / (1.0 + std::exp(-x)); };
    double sum = 0.0;
    for (int e = 1; e <= example_count; ++e) {
        double hidden[node_slots] = {};
        for (int n = first_hidden; n <= last_hidden; ++n) {
            double net = 0.0;
            for (int m = first_input; m <= last_input; ++m) {
                net += weights[m][n] * static_cast<double>(i[e][m]);
            }
            hidden[n] = sigmoid(net);
        }
        for (int n = first_output; n <= last_output; ++n) {
            double net = 0.0;
            for (int m = first_hidden; m <= last_hidden; ++m) {
                net += weights[m][n] * hidden[m];
            }
            const double difference = static_cast<double>(t[e][n]) - sigmoid(net);
            sum += difference * difference;
        }
    }
    return sum / 2.0;
}

struct cycle_kind {
    const char *name;
    float (*cycle)();
};

TEST(GradientCheck, FirstUpdateMovesEveryWeightByHalfItsGradient) {
    const cycle_kind kinds[] = {{"engine cycle", engine_learning_cycle},
                                {"cycle the program runs", learning_cycle}};
    for (const cycle_kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        set_up_network();
        double before[node_slots][node_slots] = {};
        for (int from = 0; from < node_slots; ++from) {
            for (int to = 0; to < node_slots; ++to) {
                before[from][to] = static_cast<double>(w[from][to]);
            }
        }
        const float measured_error = kind.cycle();
        // The cycle reports the summed squared error before its update: no half.
        EXPECT_NEAR(measured_error, 2.0 * half_squared_error(before), 1e-6);

        // The new weights are rounded to float (about 3e-8 near 0.9) and the
        // gradients are float sums; the differences are good to about 1e-10.
        constexpr double tolerance = 2e-7;
        constexpr double step = 1e-5;
        int weights_checked = 0;
        int well_away_from_zero = 0;
        auto check = [&](int from, int to) {
            double moved[node_slots][node_slots];
            std::copy(&before[0][0], &before[0][0] + node_slots * node_slots, &moved[0][0]);
            moved[from][to] = before[from][to] + step;
            const double above = half_squared_error(moved);
            moved[from][to] = before[from][to] - step;
            const double below = half_squared_error(moved);
            const double gradient = (above - below) / (2.0 * step);
            const double expected_change = -static_cast<double>(learn_rate) * gradient;
            const double change = static_cast<double>(w[from][to]) - before[from][to];
            EXPECT_NEAR(change, expected_change, tolerance) << "w[" << from << "][" << to << "]";
            ++weights_checked;
            if (std::fabs(expected_change) > 1000 * tolerance) {
                ++well_away_from_zero;
            }
        };
        for (int from = first_input; from <= last_input; ++from) {
            for (int to = first_hidden; to <= last_hidden; ++to) {
                check(from, to);
            }
        }
        for (int from = first_hidden; from <= last_hidden; ++from) {
            for (int to = first_output; to <= last_output; ++to) {
                check(from, to);
            }
        }
        EXPECT_EQ(weights_checked, 3 * 3 + 3 * 2);
        // Not vacuous: a missing factor, a wrong sign or an update that never
        // happened would miss most of these by far more than the tolerance.
        EXPECT_GE(well_away_from_zero, 10);
    }
}

} // namespace
} // namespace kerno
