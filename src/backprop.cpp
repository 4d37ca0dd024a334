// Gradients and the weight update. Every term is a product of its factors
// taken left to right in the extended format; the running sum is a float,
// rounded after every term, so the order of the terms is part of the result.
#include "backprop.h"

#include "network_state.h"

namespace kerno {

namespace {
extended wide(float value) {
    return static_cast<extended>(value);
}
} // namespace

float grad1(int m, int n) {
    float temp = 0.0f;
    for (int j = 1; j <= num_of_train_egs; ++j) {
        // o * (1 - o) * h * (t - o)
        const extended term = wide(o[j][n]) * (1.0L - wide(o[j][n])) * wide(h[j][m]) *
                              (wide(t[j][n]) - wide(o[j][n]));
        temp = static_cast<float>(term + wide(temp));
    }
    temp = -temp;
    return temp;
}

float grad2(int m, int n) {
    float temp = 0.0f;
    for (int j = 1; j <= num_of_train_egs; ++j) {
        for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
            // (t - o) * o * (1 - o) * w[n][k] * h * (1 - h) * i
            const extended term = (wide(t[j][k]) - wide(o[j][k])) * wide(o[j][k]) *
                                  (1.0L - wide(o[j][k])) * wide(w[n][k]) * wide(h[j][n]) *
                                  (1.0L - wide(h[j][n])) * wide(i[j][m]);
            temp = static_cast<float>(term + wide(temp));
        }
    }
    temp = -temp;
    return temp;
}

void alterweight() {
    // This cycle's change of every weight of both blocks, indexed like w.
    float weight_diff[node_slots][node_slots];
    for (int j = first_node_in_input; j <= last_node_in_input; ++j) {
        for (int k = first_node_in_hidden; k <= last_node_in_hidden; ++k) {
            weight_diff[j][k] = static_cast<float>(wide(grad2(j, k)) * wide(learn_rate) +
                                                   wide(old_weight_diff[j][k]) * wide(momentum));
        }
    }
    for (int j = first_node_in_hidden; j <= last_node_in_hidden; ++j) {
        for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
            weight_diff[j][k] = static_cast<float>(wide(grad1(j, k)) * wide(learn_rate) +
                                                   wide(old_weight_diff[j][k]) * wide(momentum));
        }
    }
    for (int j = first_node_in_input; j <= last_node_in_input; ++j) {
        for (int k = first_node_in_hidden; k <= last_node_in_hidden; ++k) {
            w[j][k] = static_cast<float>(wide(w[j][k]) - wide(weight_diff[j][k]));
            old_weight_diff[j][k] = weight_diff[j][k];
        }
    }
    for (int j = first_node_in_hidden; j <= last_node_in_hidden; ++j) {
        for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
            w[j][k] = static_cast<float>(wide(w[j][k]) - wide(weight_diff[j][k]));
            old_weight_diff[j][k] = weight_diff[j][k];
        }
    }
}

} // namespace kerno
