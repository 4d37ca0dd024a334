// A copy of what a learning cycle changes (weights, changes, activations)
// and its error, taken and put back around a cycle: the differential test,
// the fuzz harness and the benchmark run several cycle paths from one state.
#pragma once

#include <cstring>

#include "engine/network_state.h"

namespace kerno::test_helpers {

struct state_snapshot {
    float w[node_slots][node_slots];
    float old_weight_diff[node_slots][node_slots];
    float h[example_rows][node_slots];
    float o[example_rows][node_slots];
    float error;
};

inline state_snapshot take_snapshot(float cycle_error) {
    state_snapshot s{};
    std::memcpy(s.w, w, sizeof w);
    std::memcpy(s.old_weight_diff, old_weight_diff, sizeof old_weight_diff);
    std::memcpy(s.h, h, sizeof h);
    std::memcpy(s.o, o, sizeof o);
    s.error = cycle_error;
    return s;
}

// The weights and changes alone: all that a cycle reads of what it writes (it
// forms h and o before reading them), and half the copying, for the benchmark.
inline void restore_weights(const state_snapshot &s) {
    std::memcpy(w, s.w, sizeof w);
    std::memcpy(old_weight_diff, s.old_weight_diff, sizeof old_weight_diff);
}

inline void restore(const state_snapshot &s) {
    restore_weights(s);
    std::memcpy(h, s.h, sizeof h);
    std::memcpy(o, s.o, sizeof o);
}

// Whether two snapshots hold the same bits everywhere (padding included: the
// struct has none, and both start zeroed).
inline bool same_bits(const state_snapshot &a, const state_snapshot &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace kerno::test_helpers
