// The certified cycles' shared setup, and the error and the update that
// every cycle certifies the same way (bounds in scalar_certificate.h).
#include "exact/certified_setup.h"

#include <cmath>

#include "engine/backprop.h"
#include "engine/network_state.h"
#include "engine/rounding_steps.h"
#include "engine/training_loop.h"
#include "exact/scalar_certificate.h"

namespace kerno::certified {

shape current_shape() {
    return {first_node_in_input,
            nodes_in(first_node_in_input, last_node_in_input),
            first_node_in_hidden,
            nodes_in(first_node_in_hidden, last_node_in_hidden),
            first_node_in_output,
            nodes_in(first_node_in_output, last_node_in_output),
            num_of_train_egs > 0 ? num_of_train_egs : 0};
}

namespace {

double larger(double a, double b) {
    return a > b ? a : b;
}

double smaller(double a, double b) {
    return a < b ? a : b;
}

// |v| where nonzero, infinity where 0: what the smallest nonzero size takes.
double nonzero_size(double v) {
    return v != 0.0 ? std::fabs(v) : HUGE_VAL;
}

// The end of the last vector of four lanes that holds `count` nodes.
int padded_end(int count) {
    return (count + 3) / 4 * 4;
}

// Whether every value of a block is finite (a NaN fails the ordered compare),
// raising `largest` to the largest magnitude.
bool all_finite(const float (*rows)[node_slots], int first_row, int row_count, int first_column,
                int column_count, double &largest) {
    for (int r = first_row; r < first_row + row_count; ++r) {
        for (int c = first_column; c < first_column + column_count; ++c) {
            const double size = std::fabs(static_cast<double>(rows[r][c]));
            if (!(size <= 0x1.fffffep127)) {
                return false;
            }
            largest = larger(largest, size);
        }
    }
    return true;
}

} // namespace

bool cycle_in_range(const shape &s) {
    if (s.examples == 0 || s.inputs == 0 || s.hidden == 0 || s.outputs == 0) {
        return false;
    }
    double patterns = 0.0, weights = 0.0;
    const bool finite = all_finite(i, 1, s.examples, s.first_input, s.inputs, patterns) &&
                        all_finite(t, 1, s.examples, s.first_output, s.outputs, patterns) &&
                        all_finite(w, s.first_input, s.inputs, s.first_hidden, s.hidden, weights) &&
                        all_finite(w, s.first_hidden, s.hidden, s.first_output, s.outputs, weights);
    return finite && weights * larger(patterns, 1.0) * (s.inputs + s.hidden) < 0x1p125;
}

float run_cycle(fallback_tally *tally, const cycle_kernels &kernels) {
    fallback_tally ignored;
    fallback_tally &counts = tally != nullptr ? *tally : ignored;
    const shape s = current_shape();
    if (!cycle_in_range(s)) {
        ++counts.engine_cycles;
        return engine_learning_cycle();
    }
    kernels.forward(s, counts);
    // The error is measured on the activations before the update, which does
    // not touch o.
    const float cycle_error = certified_error(s, counts);
    if (fill_gradient_factors(s)) {
        kernels.gradients(s, counts);
        certified_update(s, kernels.sums, counts);
    } else {
        ++counts.engine_cycles;
        alterweight();
    }
    return cycle_error;
}

namespace {

using namespace scalar_certificate;

// =============================================================== the update
//
// Each weight's change from its gradient (the negated sum) and its previous
// change, then the weight moved by it; the change is kept as the next
// momentum term. Every weight's values are its own, so taking the change and
// the move together changes nothing. A refused step is the engine's own
// (rounding_steps.h), which stores a NaN as the one quiet NaN.

void update_block(const float (*sums)[node_slots], int first_from, int from_count, int first_to,
                  int to_count, fallback_tally &tally) {
    const float rate = learn_rate;
    const float kept = momentum;
    const double rate_held = static_cast<double>(rate);
    const double kept_held = static_cast<double>(kept);
    for (int m = first_from; m < first_from + from_count; ++m) {
        for (int n = first_to; n < first_to + to_count; ++n) {
            const float gradient = -sums[m][n];
            const float previous = old_weight_diff[m][n];
            const double change_sum =
                static_cast<double>(gradient) * rate_held + static_cast<double>(previous) * kept_held;
            float change = static_cast<float>(change_sum);
            if (update_step_refused(change_sum)) {
                change = steps::weight_change(gradient, previous, rate, kept);
                ++tally.update_steps;
            }
            const double moved = static_cast<double>(w[m][n]) - static_cast<double>(change);
            float weight = static_cast<float>(moved);
            if (update_step_refused(moved)) {
                weight = steps::moved_weight(w[m][n], change);
                ++tally.update_steps;
            }
            w[m][n] = weight;
            old_weight_diff[m][n] = change;
        }
    }
}

} // namespace

// ================================================================ the error
//
// The summed squared error of the activations before the update, each step
// certified by error_step_refused.
float certified_error(const shape &s, fallback_tally &tally) {
    double sum = 0.0;
    for (int j = 1; j <= s.examples; ++j) {
        for (int k = s.first_output; k < s.first_output + s.outputs; ++k) {
            const double difference = static_cast<double>(o[j][k]) - static_cast<double>(t[j][k]);
            const double y = difference * difference + sum;
            if (!error_step_refused(y)) {
                sum = float_held(y);
                continue;
            }
            sum = static_cast<double>(
                steps::add_error_term(static_cast<float>(sum), o[j][k], t[j][k]));
            ++tally.error_steps;
        }
    }
    return canonical(static_cast<float>(sum));
}

void certified_update(const shape &s, const float (*sums)[node_slots], fallback_tally &tally) {
    update_block(sums, s.first_input, s.inputs, s.first_hidden, s.hidden, tally);
    update_block(sums, s.first_hidden, s.hidden, s.first_output, s.outputs, tally);
}

gradient_factors factors;

bool fill_gradient_factors(const shape &s) {
    gradient_factors &f = factors;
    double largest_weight = 0.0, smallest_weight = HUGE_VAL;
    for (int k = 0; k < s.outputs; ++k) {
        for (int m = 0; m < s.hidden; ++m) {
            const double weight = static_cast<double>(w[s.first_hidden + m][s.first_output + k]);
            f.to_output[k][m] = weight;
            largest_weight = larger(largest_weight, std::fabs(weight));
            smallest_weight = smaller(smallest_weight, nonzero_size(weight));
        }
        for (int m = s.hidden; m < padded_end(s.hidden); ++m) {
            f.to_output[k][m] = 0.0;
        }
    }
    double largest_prefix = 0.0, largest_output_term = 0.0, largest_input = 0.0;
    for (int j = 1; j <= s.examples; ++j) {
        double largest_slope = 0.0, smallest_slope = HUGE_VAL;
        for (int m = 0; m < padded_end(s.hidden); ++m) {
            const double x = m < s.hidden ? static_cast<double>(h[j][s.first_hidden + m]) : 0.0;
            const double slope = x * (1.0 - x);
            f.hidden[j][m] = x;
            f.hidden_scaled[j][m] = std::fabs(x) * cancellation_scale;
            f.hidden_slope[j][m] = slope;
            largest_slope = larger(largest_slope, std::fabs(slope));
            smallest_slope = smaller(smallest_slope, nonzero_size(slope));
        }
        double largest_error = 0.0, smallest_error = HUGE_VAL;
        for (int k = 0; k < padded_end(s.outputs); ++k) {
            const bool real = k < s.outputs;
            const double out = real ? static_cast<double>(o[j][s.first_output + k]) : 0.0;
            const double target = real ? static_cast<double>(t[j][s.first_output + k]) : 0.0;
            const double difference = target - out, rest = 1.0 - out;
            const double error_term = difference * out * rest;
            const double output_factor = out * rest * difference;
            f.error_term[j][k] = error_term;
            f.output_factor[j][k] = output_factor;
            largest_error = larger(largest_error, std::fabs(error_term));
            smallest_error = smaller(smallest_error, nonzero_size(error_term));
            largest_output_term = larger(largest_output_term, std::fabs(output_factor));
        }
        double smallest_input = HUGE_VAL;
        for (int m = 0; m < padded_end(s.inputs); ++m) {
            const double x = m < s.inputs ? static_cast<double>(i[j][s.first_input + m]) : 0.0;
            f.inputs[j][m] = x;
            f.inputs_scaled[j][m] = std::fabs(x) * cancellation_scale;
            largest_input = larger(largest_input, std::fabs(x));
            smallest_input = smaller(smallest_input, nonzero_size(x));
        }
        largest_prefix = larger(largest_prefix, largest_error * largest_weight * largest_slope);
        // The product of the smallest factors, with room for its own roundings.
        const double smallest_term =
            smallest_error * smallest_weight * smallest_slope * smallest_input * (1.0 - 0x1p-40);
        f.terms_on_bits[j] = smallest_term >= smallest_term_on_bits;
    }
    // Every partial sum is at most (number of terms) * (largest term), times
    // 1 + 2^-24 per rounding: below 2^120 * 2^5 for at most 870 terms.
    const double input_terms = static_cast<double>(s.examples) * s.outputs;
    return largest_prefix * largest_input * input_terms < 0x1p120 &&
           largest_output_term * s.examples < 0x1p120;
}

// ============================================================== the sigmoid
//
// The library's exp in double, certified by sigmoid_certified
// (scalar_certificate.h).
float sigmoid(float net_input, fallback_tally &tally) {
    float activation;
    if (sigmoid_certified(net_input, activation)) {
        return activation;
    }
    ++tally.sigmoids;
    return steps::sigmoid(net_input);
}

} // namespace kerno::certified
