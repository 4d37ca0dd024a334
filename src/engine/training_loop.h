// The training loop and its error measure.
#pragma once

namespace kerno {

// Summed squared error over every example and output node of the stored o and
// t: no half, no mean, no square root; its one step is steps::add_error_term
// (engine/rounding_steps.h).
float calc_error();
// Runs learning cycles until the error of a cycle is below stopping_error or
// num_of_learn_cycles cycles have run, printing progress and the outcome.
void train_phase();

// One learning cycle without any printing: forward pass, update, error.
// Returns the error measured on the activations before the update. Takes the
// vector cycle, the pair or scalar certified cycle or engine_learning_cycle, which
// all give the same result to the bit; the rule that chooses is written at
// learning_cycle in training_loop.cpp.
float learning_cycle();
float engine_learning_cycle();
// Whether the CPU has what the vector cycle needs (AVX2 and FMA), and which
// certified cycle, if any, learning_cycle takes. Each is decided once per
// process.
bool vector_cycle_supported();
bool vector_cycle_in_use();
bool pair_cycle_in_use();
bool scalar_cycle_in_use();
// Whether the network in the state is large enough for the vector cycle to be
// faster than the engine's cycle (always, where the extended format is the
// software one); learning_cycle asks it each cycle where the vector cycle is
// in use.
bool vector_cycle_pays();

// The training loop without its messages: runs cycles, storing each cycle's
// error in `error`, until the error is below stopping_error or
// num_of_learn_cycles cycles have run. After the stop test of every cycle the
// observer (if any) hears the cycle, its error and whether it completed
// training. Returns the number of the cycle that completed training, or 0
// when it was not learnt.
using cycle_observer = void (*)(void *context, int cycle, float cycle_error, bool completed);
int train_until_done(cycle_observer observer = nullptr, void *context = nullptr);

// Someone beside the dialogue (the page's learning curve) hears every cycle of
// train_phase, after its stop test and before its progress line; nobody by
// default. Watching changes nothing the program prints or computes.
void watch_training(cycle_observer observer, void *context);

} // namespace kerno
