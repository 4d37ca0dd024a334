// The certified cycles' shared setup.
#include "exact/certified_setup.h"

#include <cmath>

#include "engine/network_state.h"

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

} // namespace kerno::certified
