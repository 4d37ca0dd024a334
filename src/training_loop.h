// The training loop and its error measure.
#pragma once

namespace kerno {

// Summed squared error over every example and output node of the stored o and
// t: no half, no mean, no square root.
float calc_error();
// Runs learning cycles until the error of a cycle is below stopping_error or
// num_of_learn_cycles cycles have run, printing progress and the outcome.
void train_phase();

// One learning cycle without any printing: forward pass, update, error.
// Returns the error measured on the activations before the update.
float learning_cycle();

} // namespace kerno
