// The random starting weights: each weight's one draw from the generator, the
// order of the draws, and the seed taken from the clock.
#include "engine/starting_weights.h"

#include "exact/extended.h"
#include "engine/generator.h"
#include "engine/network_state.h"
#include "platform/platform.h"

namespace kerno {

float random_weight() {
    const float range = 1.0f;
    const int x = next_random() % 1000;
    // The divisor is 500.5, not 500: the values run from -1 up to just under
    // 1 in steps of 1/500.5, and zero is never drawn. Rounded once to float.
    const auto wide_range = static_cast<extended>(range);
    return round_to_float(static_cast<extended>(x) / static_cast<extended>(500.5) * wide_range -
                          wide_range);
}

void draw_initial_weights() {
    for (int from = first_node_in_input; from <= last_node_in_input; ++from) {
        for (int to = first_node_in_hidden; to <= last_node_in_hidden; ++to) {
            w[from][to] = random_weight();
        }
    }
    for (int from = first_node_in_hidden; from <= last_node_in_hidden; ++from) {
        for (int to = first_node_in_output; to <= last_node_in_output; ++to) {
            w[from][to] = random_weight();
        }
    }
}

void seed_and_draw_initial_weights() {
    seed_generator(static_cast<unsigned>(platform::calendar_seconds() & 0xFFFF));
    draw_initial_weights();
    // old_weight_diff holds zeros from the start and nothing has written it,
    // so the first update carries no momentum.
}

} // namespace kerno
