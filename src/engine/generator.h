// The 15-bit pseudo-random generator that draws the initial weights. Engine
// code, the same on every machine, so that a seed draws the same weights
// everywhere.
#pragma once

namespace kerno {

// Seeded with 16 bits; yields 0..32767.
void seed_generator(unsigned seed);
int next_random();

} // namespace kerno
