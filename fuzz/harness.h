// The fuzzed entry points, each driving the engine through the scripted
// platform so that no real file, clock or pause is touched. Shared by the
// libFuzzer targets and by the test that replays fuzz/regressions/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kerno::fuzz {

// The bytes are a network definition file: read it, then run a few learning
// cycles and the output report on whatever it defined.
void definition_reader(const std::uint8_t *data, std::size_t size);
// The bytes are a weights file for the largest network: load it, then save
// the weights again.
void weights_reader(const std::uint8_t *data, std::size_t size);
// The bytes hold a definition, a weights file and the typed answers, in that
// order, separated by NUL bytes; a first byte 'b' selects beginner mode.
void whole_run(const std::uint8_t *data, std::size_t size);
// The bytes describe a network (layer sizes and order, examples, then the
// patterns and weights, then optionally a rate and a momentum): a few
// scalar certified cycles, pair certified cycles where the build has them,
// and vector cycles where the CPU has them, must leave the state exactly as
// the literal reference does; a difference traps.
void vector_cycle(const std::uint8_t *data, std::size_t size);
// The bytes hold a definition, a NUL, then raw weights (four bytes a float,
// row by row over all 30 x 30 slots, any bit pattern), then optionally eight
// bytes that draw a rate and a momentum in the admitted range. A few learning cycles
// of the engine and of the literal reference from the same state must leave
// every stored value identical to the bit; a difference aborts.
void engine_vs_reference(const std::uint8_t *data, std::size_t size);

} // namespace kerno::fuzz
