// Reading the network definition file and drawing the random initial weights.
#pragma once

namespace kerno {

// Asks for the definition file, reads it into the network state, refuses a
// definition that does not fit the state, and draws every weight of both
// weight blocks. Ends the program on any fault.
void init();

// One random initial weight: x / 500.5 - 1 for x = next_random() mod 1000,
// rounded once to float. Takes exactly one value from the generator.
float random_weight();

// Draws both weight blocks from the generator as it stands, row by row:
// input-to-hidden first, then hidden-to-output. Shared with the companion tool.
void draw_initial_weights();

} // namespace kerno
