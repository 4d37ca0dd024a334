// A literal transcription of one learning cycle, kept as the reference that
// the engine must match to the bit: every gradient computed on its own from
// the stored arrays, every product formed left to right in the extended
// format, every running sum rounded to float after each term.
#pragma once

namespace kerno::reference {

float output_h(int node, int train_eg);
float output_o(int node, int train_eg);
float grad1(int m, int n);
float grad2(int m, int n);
void alterweight();
float calc_error();
// Forward pass over all examples, alterweight, then calc_error.
float learning_cycle();

} // namespace kerno::reference
