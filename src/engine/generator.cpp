// The 15-bit pseudo-random generator: the portable linear congruential
// generator of the C standard's example, state = state * 1103515245 + 12345
// (mod 2^32), yielding bits 16 to 30.
#include "engine/generator.h"

#include <cstdint>

namespace kerno {

namespace {
std::uint32_t generator_state = 1;
}

void seed_generator(unsigned seed) {
    generator_state = static_cast<std::uint32_t>(seed);
}

int next_random() {
    generator_state = generator_state * 1103515245u + 12345u;
    return static_cast<int>((generator_state >> 16) & 0x7FFFu);
}

} // namespace kerno
