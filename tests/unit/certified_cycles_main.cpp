// The certified cycles against the literal reference where GoogleTest is not
// built (the WebAssembly build, run by node): the fuzz target's comparison
// (fuzz/harness.h, vector_cycle: every certified cycle the build has, a few
// cycles each, traps on the first difference) on the seed corpus and on
// networks drawn from a fixed seed; then, where the build has the pair cycle,
// 300 cycles of the heaviest network by it and by the scalar cycle, which
// must leave the same state and refuse the same steps, save that the pair
// cycle may pass zero terms on subnormal sums (pair_certificate.h: random
// networks rarely catch a window set too narrow; the count of refusals does).
//   certified_cycles CORPUS_DIR COUNT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "exact/pair_cycle.h"
#include "exact/scalar_cycle.h"
#include "harness.h"
#include "heaviest_network.h"
#include "state_snapshot.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: certified_cycles CORPUS_DIR COUNT\n");
        return 2;
    }
    long compared = 0;
    for (const auto &entry : std::filesystem::directory_iterator(argv[1])) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                              std::istreambuf_iterator<char>());
        kerno::fuzz::vector_cycle(bytes.data(), bytes.size());
        ++compared;
    }
    // Sizes up to every weight slot, so that patterns, weights, a rate and a
    // momentum are all drawn.
    std::mt19937 generator(20261217);
    const long count = std::atol(argv[2]);
    for (long n = 0; n < count; ++n) {
        std::vector<std::uint8_t> bytes(64 + generator() % 4096);
        for (std::uint8_t &byte : bytes) {
            byte = static_cast<std::uint8_t>(generator());
        }
        kerno::fuzz::vector_cycle(bytes.data(), bytes.size());
        ++compared;
    }
    std::printf("%ld networks, the scalar%s certified cycles equal to the reference\n", compared,
                kerno::pair_cycle_supported() ? " and pair" : "");
    if (!kerno::pair_cycle_supported()) {
        return 0;
    }
    using kerno::test_helpers::heaviest_inputs;
    for (const heaviest_inputs kind : {heaviest_inputs::real, heaviest_inputs::binary}) {
        kerno::fallback_tally tallies[2];
        kerno::test_helpers::state_snapshot states[2];
        for (int path = 0; path < 2; ++path) {
            kerno::test_helpers::set_up_heaviest_network(kind);
            float error = 0.0f;
            for (int cycle = 0; cycle < 300; ++cycle) {
                error = path == 0 ? kerno::scalar_learning_cycle(&tallies[path])
                                  : kerno::pair_learning_cycle(&tallies[path]);
            }
            states[path] = kerno::test_helpers::take_snapshot(error);
        }
        const kerno::fallback_tally &a = tallies[0], &b = tallies[1];
        if (!kerno::test_helpers::same_bits(states[0], states[1]) || a.sigmoids != b.sigmoids ||
            a.net_input_steps != b.net_input_steps || b.gradient_steps > a.gradient_steps ||
            a.error_steps != b.error_steps || a.update_steps != b.update_steps ||
            a.engine_cycles != b.engine_cycles) {
            std::printf("the pair and scalar cycles differ on the heaviest %s network: "
                        "%ld and %ld gradient steps, %ld and %ld net-input steps refused\n",
                        kind == heaviest_inputs::real ? "real" : "binary", a.gradient_steps,
                        b.gradient_steps, a.net_input_steps, b.net_input_steps);
            return 1;
        }
        std::printf("heaviest %s network, 300 cycles: the pair and scalar cycles alike, %ld "
                    "gradient steps refused\n",
                    kind == heaviest_inputs::real ? "real" : "binary", a.gradient_steps);
    }
    return 0;
}
