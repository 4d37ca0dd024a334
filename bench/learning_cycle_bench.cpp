// CPU time of one learning cycle (forward pass, update, error) on every path
// side by side, in one run: the literal reference, the engine's cycle, the
// vector cycle (where the CPU has AVX2 and FMA), the pair certified cycle (where
// the build has it), the scalar certified cycle,
// the cycle learning_cycle() dispatches to, and two float anchors that are
// not exact (a plain float implementation of the same rule, and the FANN
// library where it was found). Networks: the heaviest the program admits,
// binary and real-valued inputs, the demonstration network and xor.net.
// Then the certified cycles' exact steps per cycle over a run. Built once with
// the x87 format and once with the software one (make bench).
//
// The machine may be shared, so the table rests on CPU time of the process,
// in rounds that interleave every path and network (the order rotated each
// round), each figure the median over the rounds; a ratio to the literal
// reference is the median of the ratios taken within each round.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "exact/pair_cycle.h"
#include "exact/scalar_cycle.h"
#include "exact/vector_cycle.h"
#include "engine/network_state.h"
#include "engine/training_loop.h"
#include "fake_platform.h"
#include "fann_cycle.h"
#include "float_cycle.h"
#include "heaviest_network.h"
#include "literal_learning.h"
#include "program/dialogue.h"
#include "state_snapshot.h"

namespace {

using namespace kerno;

// The heaviest network, trained for a few hundred cycles first, so that the
// momentum terms are no longer zero.
void heaviest_network(bool binary) {
    test_helpers::set_up_heaviest_network(binary ? test_helpers::heaviest_inputs::binary
                                                 : test_helpers::heaviest_inputs::real);
    for (int cycle = 0; cycle < 300; ++cycle) {
        learning_cycle();
    }
}

void definition_network(const std::string &definition) {
    fake::reset();
    fake::set_file("net", definition);
    fake::set_console_input("net\n");
    init();
}

void example_network(const char *name) {
    std::ifstream file(std::string(KERNO_EXAMPLES_DIR "/") + name);
    std::stringstream text;
    text << file.rdbuf();
    definition_network(text.str());
}

void heaviest_binary() {
    heaviest_network(true);
}
void heaviest_real() {
    heaviest_network(false);
}
void demonstration_network() {
    example_network("char123.net");
}
void xor_network() {
    example_network("xor.net");
}
// The smallest network there is: one node a layer, one example.
void smallest_network() {
    definition_network("0 0\n1 1\n2 2\n1\ntrain\n\n1\n\n0.9\n");
}

struct network {
    const char *name;
    void (*set_up)();
    int cycles; // consecutive cycles timed at once, from the same start
};
const network networks[] = {{"heaviest binary", heaviest_binary, 200},
                            {"heaviest real", heaviest_real, 200},
                            {"demonstration", demonstration_network, 1000},
                            {"xor.net", xor_network, 20000},
                            {"1-1-1, 1 example", smallest_network, 20000}};
constexpr int network_count = sizeof networks / sizeof networks[0];

float vector_cycle() {
    return vector_learning_cycle();
}

float scalar_cycle() {
    return scalar_learning_cycle();
}
float pair_cycle() {
    return pair_learning_cycle();
}

struct path {
    const char *name;
    float (*cycle)();
    void (*set_up)(); // from the shared network state, before each timing
    bool exact;
};
void nothing() {}

// Under node (a WebAssembly build) there is no process clock: the monotonic
// one stands in, on an otherwise idle machine the same for one thread.
double cpu_seconds() {
    timespec now{};
#if defined(__EMSCRIPTEN__)
    clock_gettime(CLOCK_MONOTONIC, &now);
#else
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
#endif
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Exact steps per cycle of a certified cycle over 1000 consecutive cycles
// from the network's starting state (a run, not the same cycle repeated).
void print_exact_steps_of(const char *title, float (*cycle)(fallback_tally *)) {
    constexpr int cycles = 1000;
    std::printf("\nExact steps of the %s per cycle, over 1000 cycles\n", title);
    std::printf("%-18s %9s %9s %9s %9s %9s %9s\n", "network", "gradient", "sigmoid",
                "net input", "error", "update", "engine");
    for (const network &net : networks) {
        net.set_up();
        fallback_tally tally;
        for (int n = 0; n < cycles; ++n) {
            cycle(&tally);
        }
        std::printf("%-18s %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f\n", net.name,
                    static_cast<double>(tally.gradient_steps) / cycles,
                    static_cast<double>(tally.sigmoids) / cycles,
                    static_cast<double>(tally.net_input_steps) / cycles,
                    static_cast<double>(tally.error_steps) / cycles,
                    static_cast<double>(tally.update_steps) / cycles,
                    static_cast<double>(tally.engine_cycles) / cycles);
    }
}

} // namespace

int main(int argc, char **argv) {
    int rounds = 11;
    if (argc > 1) {
        rounds = std::max(1, std::atoi(argv[1]));
    }
    const bool with_vector = vector_cycle_supported();
    std::vector<path> paths = {{"literal transcription", reference::learning_cycle, nothing, true},
                               {"engine (x87 or software format)", engine_learning_cycle, nothing,
                                true}};
    if (with_vector) {
        paths.push_back({"vector cycle (AVX2, FMA)", vector_cycle, nothing, true});
    }
    if (pair_cycle_supported()) {
        paths.push_back({"pair certified cycle", pair_cycle, nothing, true});
    }
    paths.push_back({"scalar certified cycle", scalar_cycle, nothing, true});
    paths.push_back({"dispatched (learning_cycle)", learning_cycle, nothing, true});
    paths.push_back({"plain float code, -O2", bench::float_learning_cycle,
                     bench::float_cycle_set_up, false});
    if (bench::fann_cycle_available()) {
        paths.push_back({"FANN 2.2 float, batch", bench::fann_learning_cycle,
                         bench::fann_cycle_set_up, false});
    }
    const size_t path_count = paths.size();

    std::printf("extended format: %s; vector cycle: %s; dispatched cycle: %s\n",
                std::is_same_v<extended, long double> ? "x87 long double"
                                                      : "software (soft_extended)",
                with_vector ? "supported" : "not supported",
                vector_cycle_in_use()   ? "vector"
                : pair_cycle_in_use()   ? "pair certified"
                : scalar_cycle_in_use() ? "scalar certified"
                                        : "engine");
    std::printf("%d rounds, every path and network interleaved; CPU time of the process\n",
                rounds);
    std::fflush(stdout);

    // seconds[network][path][round], per cycle
    std::vector<std::vector<std::vector<double>>> seconds(
        network_count, std::vector<std::vector<double>>(path_count));
    float last_error[network_count][16] = {};
    for (int round = 0; round < rounds; ++round) {
        for (int n = 0; n < network_count; ++n) {
            const network &net = networks[n];
            net.set_up();
            const test_helpers::state_snapshot start = test_helpers::take_snapshot(0.0f);
            for (size_t k = 0; k < path_count; ++k) {
                const size_t p = (k + static_cast<size_t>(round)) % path_count;
                test_helpers::restore_weights(start);
                paths[p].set_up();
                float result = 0.0f;
                const double begin = cpu_seconds();
                for (int c = 0; c < net.cycles; ++c) {
                    result = paths[p].cycle();
                }
                const double end = cpu_seconds();
                seconds[n][p].push_back((end - begin) / net.cycles);
                last_error[n][p] = result;
            }
        }
    }

    // Every exact path ends its run on the same error, to the bit.
    for (int n = 0; n < network_count; ++n) {
        for (size_t p = 1; p < path_count; ++p) {
            if (paths[p].exact && std::memcmp(&last_error[n][p], &last_error[n][0],
                                              sizeof(float)) != 0) {
                std::printf("MISMATCH: %s on %s ends on %.9g, the literal on %.9g\n",
                            paths[p].name, networks[n].name,
                            static_cast<double>(last_error[n][p]),
                            static_cast<double>(last_error[n][0]));
                return 1;
            }
        }
    }

    std::printf("\nper learning cycle, us (median), and the literal's time over it\n");
    std::printf("%-32s", "path");
    for (const network &net : networks) {
        std::printf(" | %-18s", net.name);
    }
    std::printf("\n");
    for (size_t p = 0; p < path_count; ++p) {
        std::printf("%-32s", paths[p].name);
        for (int n = 0; n < network_count; ++n) {
            std::vector<double> ratios;
            for (int r = 0; r < rounds; ++r) {
                ratios.push_back(seconds[n][0][static_cast<size_t>(r)] /
                                 seconds[n][p][static_cast<size_t>(r)]);
            }
            std::printf(" | %9.3f %6.2fx ", median(seconds[n][p]) * 1e6, median(ratios));
        }
        std::printf("\n");
    }
    std::printf("The exact paths all ended on the same error to the bit; the float ones are\n"
                "not exact. The plain float code is built -O2, without -march=native (the\n"
                "build refuses it).\n");
    std::fflush(stdout);

    if (with_vector) {
        print_exact_steps_of("vector cycle",
                             [](fallback_tally *tally) { return vector_learning_cycle(tally); });
    }
    if (pair_cycle_supported()) {
        print_exact_steps_of("pair certified cycle", pair_learning_cycle);
    }
    print_exact_steps_of("scalar certified cycle", scalar_learning_cycle);
    return 0;
}
