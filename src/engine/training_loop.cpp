// Batch training: each cycle runs the forward pass over all examples, applies
// one update and measures the error on the activations from before that
// update. A progress line every 100 cycles, after the stop test.
#include "engine/training_loop.h"

#include <type_traits>

#include "engine/apart.h"
#include "engine/backprop.h"
#include "text/console.h"
#include "engine/forward_pass.h"
#include "engine/network_state.h"
#include "engine/rounding_steps.h"
#include "platform/environment.h"
#include "exact/pair_cycle.h"
#include "exact/scalar_cycle.h"
#include "exact/vector_cycle.h"

namespace kerno {

float calc_error() {
    float sum = 0.0f;
    for (int train_eg = 1; train_eg <= num_of_train_egs; ++train_eg) {
        for (int node = first_node_in_output; node <= last_node_in_output; ++node) {
            sum = steps::add_error_term(sum, o[train_eg][node], t[train_eg][node]);
        }
    }
    return canonical(sum);
}

float engine_learning_cycle() {
    forward_pass_all_examples();
    alterweight();
    return calc_error();
}

// The vector cycle is compiled for x86-64 with AVX2 and FMA; this unit is
// not, so the check runs here (the rule that uses it: learning_cycle).
bool vector_cycle_supported() {
#if defined(__x86_64__)
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return supported;
#else
    return false;
#endif
}

namespace {

bool certified_cycles_refused() {
    static const bool refused = platform::environment_switch_on("KERNO_NO_VECTOR");
    return refused;
}

} // namespace

bool vector_cycle_in_use() {
    static const bool in_use = !certified_cycles_refused() && vector_cycle_supported();
    return in_use;
}

namespace {

// Where extended is the software format, the engine would make every one of
// its roundings a function call: a certified cycle takes its place.
bool software_format_cycle() {
    return !certified_cycles_refused() && !vector_cycle_supported() &&
           !std::is_same_v<extended, long double>;
}

} // namespace

bool pair_cycle_in_use() {
    static const bool in_use = software_format_cycle() && pair_cycle_supported();
    return in_use;
}

bool scalar_cycle_in_use() {
    static const bool in_use = software_format_cycle() && !pair_cycle_supported();
    return in_use;
}

bool vector_cycle_pays() {
    if (!std::is_same_v<extended, long double>) {
        return true; // the engine makes every rounding a call of the software format
    }
    const int hidden = nodes_in(first_node_in_hidden, last_node_in_hidden);
    const int weights = (nodes_in(first_node_in_input, last_node_in_input) +
                         nodes_in(first_node_in_output, last_node_in_output)) *
                        hidden;
    // Measured with make bench (docs/development.md): one node a layer and
    // one example, 2, is where the engine wins; from 8 up the vector cycle
    // does (one node a layer and four examples, xor.net with 48).
    constexpr int least_weights_times_examples = 8;
    return weights * num_of_train_egs >= least_weights_times_examples;
}

#if !defined(__x86_64__)
// No vector cycle is built for this machine, and vector_cycle_supported() says
// so; callers that ask for the vector cycle anyway get the engine's, counted
// as a cycle left to the engine.
float vector_learning_cycle(fallback_tally *tally) {
    if (tally != nullptr) {
        ++tally->engine_cycles;
    }
    return engine_learning_cycle();
}
#endif

// Which learning cycle runs: the one place the rule is written (docs/design.md
// explains the three cycles and how each is proven to give the engine's bits).
//  1. KERNO_NO_VECTOR=1 in the environment (exactly "1": environment.h)
//     keeps the engine's cycle, refusing both certified ones:
//     to compare them with it, or on a CPU that misreports its features.
//  2. Else the vector cycle, on x86-64 where the CPU has AVX2 and FMA,
//     whichever extended format the build has, unless the extended format
//     is the x87's and the network is so small that the engine's cycle is
//     faster (vector_cycle_pays: the number of weights times the number of
//     examples below 8); that is checked every cycle, as one process may
//     train several networks (the tool, the tests).
//  3. Else, where extended is the software format (ARM64, WebAssembly, a
//     KERNO_SOFT_EXTENDED build), whose engine would make every one of its
//     roundings a function call: the pair certified cycle where the build has
//     two double lanes (WebAssembly with SIMD, ARM64, x86-64), else the
//     scalar certified cycle (WebAssembly without SIMD).
//  4. Else the engine's own cycle, which the x87 format makes fast.
// Each choice but the size is made once per process (the statics above).
float learning_cycle() {
#if defined(__x86_64__)
    if (vector_cycle_in_use()) {
        return vector_cycle_pays() ? vector_learning_cycle() : engine_learning_cycle();
    }
#endif
    if (pair_cycle_in_use()) {
        return pair_learning_cycle();
    }
    if (scalar_cycle_in_use()) {
        return scalar_learning_cycle();
    }
    return engine_learning_cycle();
}

int train_until_done(cycle_observer observer, void *context) {
    // Each cycle a call of its own (apart.h): a cycle inlined into this loop
    // ran in V8's baseline tier for the whole training, about 1.7 times as
    // slow.
    for (int cycle = 1; cycle <= num_of_learn_cycles; ++cycle) {
        error = apart(learning_cycle)();
        const bool completed = error < stopping_error; // strictly: equal goes on
        if (observer != nullptr) {
            observer(context, cycle, error, completed);
        }
        if (completed) {
            return cycle;
        }
    }
    return 0;
}

namespace {
cycle_observer training_watcher = nullptr;
void *training_watcher_context = nullptr;
} // namespace

void watch_training(cycle_observer observer, void *context) {
    training_watcher = observer;
    training_watcher_context = context;
}

void train_phase() {
    say("\n\nPlease wait training in progress........\n");
    say("Press control-c (^c) to quit program.\n\n");
    // The progress line follows the stop test: none for the completing cycle.
    // The loop a call of its own too (apart.h): inlined into the dialogue, it
    // made the whole dialogue hot enough for V8 to compile it again.
    const int completed_at = apart(train_until_done)(
        [](void *, int cycle, float cycle_error, bool completed) {
            if (training_watcher != nullptr) {
                training_watcher(training_watcher_context, cycle, cycle_error, completed);
            }
            if (!completed && cycle % 100 == 0) {
                say_format("Number of Cycles = %i Error = %f\n", cycle,
                           static_cast<double>(cycle_error));
            }
        },
        nullptr);
    if (completed_at > 0) {
        say_format("\nTraining completed at %i cycles.\n", completed_at);
        say_format("Least squared error = %f.\n\n", static_cast<double>(error));
        return;
    }
    say_format("\n\nTraining stopped at %i learning cycles.\n", num_of_learn_cycles);
    say("Training set NOT learnt.\n\n");
    say("Please refer to the manual for help on getting a network to\n");
    say("learn the desired input pattern (the chapter \"When a network\n");
    say("does not learn\").\n\n");
}

} // namespace kerno
