// The run's side of the page's lab (kerno_web_lab.cpp): the training
// observer that hands the page every cycle for its curve and, now and then,
// a snapshot of the network for the lab.
#pragma once

namespace kerno::web_lab {

// A training observer (engine/training_loop.h): the curve's point every
// cycle, and the network's weights and previous changes whenever the page
// asks for a snapshot.
void watch_cycle(void *context, int cycle, float cycle_error, bool completed);

} // namespace kerno::web_lab
