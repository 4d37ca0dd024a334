// The random starting weights: the generator seeded from the clock, and both
// weight blocks drawn from it in the weights file's order.
#pragma once

namespace kerno {

// One random initial weight: x / 500.5 - 1 for x = next_random() mod 1000,
// rounded once to float. Takes exactly one value from the generator.
float random_weight();

// Draws both weight blocks from the generator as it stands, row by row:
// input-to-hidden first, then hidden-to-output.
void draw_initial_weights();

// Seeds the generator with the low 16 bits of the clock's seconds and draws
// both blocks: the program's starting weights, the same for runs started
// within one second (or 65536 seconds apart).
void seed_and_draw_initial_weights();

} // namespace kerno
