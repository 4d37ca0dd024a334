// CPU time of one learning cycle (forward pass, update, error) of the engine,
// of the vector cycle (its automatic choice of gradient lanes, and each
// layout forced), of the scalar certified cycle and of the literal
// reference, side by side, on the heaviest network the program admits and on
// the demonstration network; then the ratios, and the certified cycles' exact
// steps per cycle over a run. Built
// once with the x87 format and once with the software one (make bench).
// Every iteration starts from the same saved state, so all do the same work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>

#include "program/dialogue.h"
#include "fake_platform.h"
#include "heaviest_network.h"
#include "literal_learning.h"
#include "state_snapshot.h"
#include "engine/network_state.h"
#include "platform/platform.h"
#include "exact/scalar_cycle.h"
#include "engine/training_loop.h"
#include "exact/vector_cycle.h"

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

void demonstration_network() {
    std::ifstream file(KERNO_EXAMPLES_DIR "/char123.net");
    std::stringstream text;
    text << file.rdbuf();
    fake::reset();
    fake::set_file("net", text.str());
    fake::set_console_input("net\n");
    init();
}

template <typename Cycle> void run_cycles(benchmark::State &state, void (*set_up)(), Cycle cycle) {
    set_up();
    const test_helpers::state_snapshot start = test_helpers::take_snapshot(0.0f);
    for (auto _ : state) {
        test_helpers::restore_weights(start);
        benchmark::DoNotOptimize(cycle());
    }
}

void heaviest_real() {
    heaviest_network(false);
}
void heaviest_binary() {
    heaviest_network(true);
}

const struct {
    const char *name;
    void (*set_up)();
} networks[] = {{"heaviest/real", heaviest_real},
                {"heaviest/binary", heaviest_binary},
                {"demonstration", demonstration_network}};

// Collects the CPU time per iteration of every benchmark (the median when
// repeated) for the ratio table.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> cpu_ns;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            // With repetitions, the median stands for the benchmark.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            cpu_ns[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

float vector_cycle() {
    return vector_learning_cycle();
}

float scalar_cycle() {
    return scalar_learning_cycle();
}

// The vector cycle with each layout of the input-to-hidden gradient lanes
// forced, to weigh what each layout earns against the automatic choice.
float vector_cycle_by_inputs() {
    return vector_learning_cycle(nullptr, gradient_lanes::inputs);
}

float vector_cycle_by_hidden_nodes() {
    return vector_learning_cycle(nullptr, gradient_lanes::hidden_nodes);
}

// Exact steps per cycle of a certified cycle over 1000 consecutive cycles
// from the network's starting state (a run, not the same cycle repeated).
void print_exact_steps(const char *name, void (*set_up)(), float (*cycle)(fallback_tally *)) {
    constexpr int cycles = 1000;
    set_up();
    fallback_tally tally;
    for (int n = 0; n < cycles; ++n) {
        cycle(&tally);
    }
    std::printf("%-18s %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f\n", name,
                static_cast<double>(tally.gradient_steps) / cycles,
                static_cast<double>(tally.sigmoids) / cycles,
                static_cast<double>(tally.net_input_steps) / cycles,
                static_cast<double>(tally.error_steps) / cycles,
                static_cast<double>(tally.update_steps) / cycles,
                static_cast<double>(tally.engine_cycles) / cycles);
}

void print_exact_steps_of(const char *title, float (*cycle)(fallback_tally *)) {
    std::printf("\nExact steps of the %s per cycle, over 1000 cycles\n", title);
    std::printf("%-18s %9s %9s %9s %9s %9s %9s\n", "network", "gradient", "sigmoid",
                "net input", "error", "update", "engine");
    for (const auto &net : networks) {
        print_exact_steps(net.name, net.set_up, cycle);
    }
}

} // namespace

int main(int argc, char **argv) {
    const bool with_vector = vector_cycle_supported();
    for (const auto &net : networks) {
        const struct {
            const char *path;
            float (*cycle)();
        } paths[] = {{"engine/", engine_learning_cycle},
                     {"vector/", vector_cycle},
                     {"vector-lanes-inputs/", vector_cycle_by_inputs},
                     {"vector-lanes-hidden/", vector_cycle_by_hidden_nodes},
                     {"scalar/", scalar_cycle},
                     {"reference/", reference::learning_cycle}};
        for (const auto &path : paths) {
            const bool vector_path = path.cycle == vector_cycle ||
                                     path.cycle == vector_cycle_by_inputs ||
                                     path.cycle == vector_cycle_by_hidden_nodes;
            if (vector_path && !with_vector) {
                continue;
            }
            benchmark::RegisterBenchmark((std::string(path.path) + net.name).c_str(),
                                         [set_up = net.set_up, cycle = path.cycle](
                                             benchmark::State &state) {
                                             run_cycles(state, set_up, cycle);
                                         })
                ->Unit(benchmark::kMicrosecond);
        }
    }
    std::printf("extended format: %s\n", std::is_same_v<extended, long double>
                                             ? "x87 long double"
                                             : "software (soft_extended)");
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nCPU time per cycle (us), the reference's time over each, and the\n"
                "scalar certified cycle's over the engine's\n");
    std::printf("%-18s %9s %9s %9s %9s %8s %8s %8s %8s\n", "network", "engine", "vector", "scalar",
                "reference", "engine", "vector", "scalar", "scal/eng");
    for (const auto &net : networks) {
        const double engine = reporter.cpu_ns[std::string("engine/") + net.name];
        const double vector = reporter.cpu_ns[std::string("vector/") + net.name];
        const double scalar = reporter.cpu_ns[std::string("scalar/") + net.name];
        const double literal = reporter.cpu_ns[std::string("reference/") + net.name];
        auto over = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        if (engine > 0 && literal > 0) {
            std::printf("%-18s %9.1f %9.1f %9.1f %9.1f %7.2fx %7.2fx %7.2fx %7.2fx\n", net.name,
                        engine, vector, scalar, literal, over(literal, engine),
                        over(literal, vector), over(literal, scalar), over(scalar, engine));
        }
    }
    if (with_vector) {
        print_exact_steps_of("vector cycle",
                             [](fallback_tally *tally) { return vector_learning_cycle(tally); });
    }
    print_exact_steps_of("scalar certified cycle", scalar_learning_cycle);
    return 0;
}
