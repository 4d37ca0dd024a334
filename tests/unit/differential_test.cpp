// The engine's learning cycle, the vector cycle and the pair and scalar
// certified cycles against the literal reference, to the bit: after
// every cycle w, old_weight_diff, h, o and the error must be identical, on a
// table of shapes, patterns, rates and momenta chosen to reach every path,
// then on seeded random networks with rates and momenta drawn over the
// admitted range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "fake_platform.h"
#include "bits.h"
#include "heaviest_network.h"
#include "learning_parameters.h"
#include "state_snapshot.h"
#include "engine/generator.h"
#include "literal_learning.h"
#include "engine/network_state.h"
#include "platform/environment.h"
#include "platform/platform.h"
#include "engine/training_loop.h"
#include "exact/pair_cycle.h"
#include "exact/scalar_cycle.h"
#include "exact/vector_cycle.h"
#include "text/weights_file.h"

namespace kerno {
namespace {

using snapshot = test_helpers::state_snapshot;
using test_helpers::restore;
using test_helpers::take_snapshot;

// Compares bit patterns and names the first cell that differs.
std::string first_difference(const snapshot &engine, const snapshot &literal) {
    auto compare = [](const char *name, const float *a, const float *b, int rows) -> std::string {
        for (int cell = 0; cell < rows * node_slots; ++cell) {
            if (std::memcmp(&a[cell], &b[cell], sizeof(float)) != 0) {
                char text[160];
                std::snprintf(text, sizeof text, "%s[%d][%d]: engine %a, reference %a", name,
                              cell / node_slots, cell % node_slots, static_cast<double>(a[cell]),
                              static_cast<double>(b[cell]));
                return text;
            }
        }
        return "";
    };
    std::string found = compare("w", &engine.w[0][0], &literal.w[0][0], node_slots);
    if (found.empty()) {
        found = compare("old_weight_diff", &engine.old_weight_diff[0][0],
                        &literal.old_weight_diff[0][0], node_slots);
    }
    if (found.empty()) {
        found = compare("h", &engine.h[0][0], &literal.h[0][0], example_rows);
    }
    if (found.empty()) {
        found = compare("o", &engine.o[0][0], &literal.o[0][0], example_rows);
    }
    if (found.empty() && std::memcmp(&engine.error, &literal.error, sizeof(float)) != 0) {
        found = "error differs";
    }
    return found;
}

enum class patterns {
    real,
    binary,
    large,
    with_infinity,
    with_nan,
    short_mantissa, // multiples of 1/4: sums land on float midpoints
    mixed,          // one in four 0, one in four 1: zero inputs skipped and not
    tiny,           // multiples of 1e-30: small terms, most still rounded on the bits
    huge,           // near 1e36: sums beyond what the vector cycle takes
    small,          // near 2^-120: input-to-hidden terms mostly between 2^-140 and 2^-116,
                    // which the lane cycles must not round on the bits, and sums
                    // that cross the edge of the float normals
    subnormal,      // 0 and subnormals of either sign: sums of -0, changes of -0
    sparse_subnormal // the same, about half of them 0: zero inputs' rows skipped, but not on sums of -0
};

struct network {
    std::string name;
    int input[2], hidden[2], output[2];
    int examples;
    patterns kind;
    int cycles;
    float rate = program_learn_rate;
    float momentum = program_momentum;
};

// Values from the generator, of the kinds above. Subnormal inputs give terms
// that round to zeros of either sign or to the smallest subnormals: a running
// sum becomes -0, and a change of weight rounds to -0.
float draw(patterns kind) {
    const int r = next_random();
    switch (kind) {
    case patterns::binary:
        return static_cast<float>(r % 2);
    case patterns::large:
        return static_cast<float>(r % 2001 - 1000) * 1e3f;
    case patterns::short_mantissa:
        return static_cast<float>(r % 9 - 4) * 0.25f;
    case patterns::mixed:
        return r % 4 == 0 ? 0.0f : r % 4 == 1 ? 1.0f : static_cast<float>(r / 4 % 2001 - 1000) / 1000.0f;
    case patterns::tiny:
        return static_cast<float>(r % 2001 - 1000) * 1e-30f;
    case patterns::huge:
        return static_cast<float>(r % 2001 - 1000) * 1e36f;
    case patterns::small:
        return static_cast<float>(r % 2001 - 1000) * 0x1p-128f;
    case patterns::subnormal:
        return static_cast<float>(r % 5 - 2) * 0x1p-143f;
    case patterns::sparse_subnormal:
        return r % 3 == 0 ? 0.0f : static_cast<float>(r / 3 % 5 - 2) * 0x1p-143f;
    default:
        return static_cast<float>(r % 2001 - 1000) / 1000.0f;
    }
}

void set_up(const network &net, unsigned seed = 4242, float weight_scale = 1.0f) {
    fake::reset();
    seed_generator(seed);
    first_node_in_input = net.input[0];
    last_node_in_input = net.input[1];
    first_node_in_hidden = net.hidden[0];
    last_node_in_hidden = net.hidden[1];
    first_node_in_output = net.output[0];
    last_node_in_output = net.output[1];
    num_of_train_egs = net.examples;
    learn_rate = net.rate;
    momentum = net.momentum;
    for (int e = 1; e <= net.examples; ++e) {
        for (int n = net.input[0]; n <= net.input[1]; ++n) {
            i[e][n] = draw(net.kind);
        }
        for (int n = net.output[0]; n <= net.output[1]; ++n) {
            t[e][n] = static_cast<float>(next_random() % 2);
        }
    }
    // One non-finite input per network, so that a NaN does not hide what an
    // infinity alone must do (0 * infinity must still reach the sums).
    if (net.kind == patterns::with_infinity) {
        i[2][net.input[0]] = INFINITY;
    }
    if (net.kind == patterns::with_nan) {
        i[3][net.input[1]] = NAN;
    }
    for (int from = 0; from < node_slots; ++from) {
        for (int to = 0; to < node_slots; ++to) {
            w[from][to] = draw(patterns::real) * weight_scale;
        }
    }
}

// One way of running a cycle, against which the reference is run; a
// certified one counts its exact steps.
struct cycle_path {
    const char *name;
    bool (*runs_here)();
    bool certified;
    float (*cycle)(fallback_tally &tally);
};

bool every_machine() {
    return true;
}

const cycle_path paths[] = {
    {"dispatched", every_machine, false, [](fallback_tally &) { return learning_cycle(); }},
    {"engine", every_machine, false, [](fallback_tally &) { return engine_learning_cycle(); }},
    {"scalar certified", every_machine, true,
     [](fallback_tally &tally) { return scalar_learning_cycle(&tally); }},
    {"pair certified", pair_cycle_supported, true,
     [](fallback_tally &tally) { return pair_learning_cycle(&tally); }},
    {"vector", vector_cycle_supported, true,
     [](fallback_tally &tally) { return vector_learning_cycle(&tally); }},
};

// A path that runs in this build and on this CPU, with the exact steps it has
// taken so far.
struct path_run {
    const cycle_path *path;
    fallback_tally tally;
};

std::vector<path_run> paths_here() {
    std::vector<path_run> runs;
    std::string names;
    for (const cycle_path &path : paths) {
        if (path.runs_here()) {
            runs.push_back({&path, {}});
            names += names.empty() ? path.name : std::string(", ") + path.name;
        }
    }
    std::printf("paths compared here: %s\n", names.c_str());
    return runs;
}

// Runs net.cycles cycles: each cycle once by the reference, then by every
// path from the same state. A cycle that every path matched leaves each of
// them the state its own earlier cycles would have (what a cycle reads of
// its state is in the snapshot), so the reference runs once a cycle for all
// of them. Returns each path's first difference, naming the cycle, or "";
// a path that has differed is not run again on this network.
std::vector<std::string> run_against_reference(std::vector<path_run> &runs, const network &net) {
    std::vector<std::string> differences(runs.size());
    for (int cycle = 1; cycle <= net.cycles; ++cycle) {
        const snapshot before = take_snapshot(0.0f);
        const snapshot literal = take_snapshot(reference::learning_cycle());
        for (std::size_t p = 0; p < runs.size(); ++p) {
            if (!differences[p].empty()) {
                continue;
            }
            restore(before);
            const snapshot tried = take_snapshot(runs[p].path->cycle(runs[p].tally));
            const std::string difference = first_difference(tried, literal);
            if (!difference.empty()) {
                differences[p] = "after cycle " + std::to_string(cycle) + ": " + difference;
            }
        }
        restore(literal);
    }
    return differences;
}

TEST(TableOfNetworks, EveryPathMatchesTheLiteralReferenceAfterEveryCycle) {
    const network networks[] = {
        {"largest, real patterns", {0, 9}, {10, 19}, {20, 29}, 29, patterns::real, 200},
        {"largest, binary patterns", {0, 9}, {10, 19}, {20, 29}, 29, patterns::binary, 200},
        {"layers in reverse order", {20, 29}, {10, 19}, {0, 9}, 29, patterns::binary, 100},
        {"one input, one hidden", {5, 5}, {7, 7}, {0, 3}, 7, patterns::real, 300},
        {"wide input, narrow hidden", {0, 24}, {25, 26}, {27, 29}, 13, patterns::binary, 300},
        {"large inputs saturate", {0, 3}, {4, 8}, {9, 10}, 6, patterns::large, 300},
        {"tiny inputs, sums of -0", {0, 5}, {6, 9}, {10, 12}, 12, patterns::subnormal, 100},
        {"tiny inputs, half 0, sums of -0", {0, 5}, {6, 9}, {10, 12}, 12, patterns::sparse_subnormal, 100},
        {"inputs near 2^-120", {0, 4}, {5, 9}, {10, 14}, 29, patterns::small, 5},
        {"an infinite input", {0, 3}, {4, 8}, {9, 10}, 6, patterns::with_infinity, 50},
        {"a NaN input", {0, 3}, {4, 8}, {9, 10}, 6, patterns::with_nan, 50},
        {"empty hidden range", {0, 3}, {5, 4}, {9, 10}, 6, patterns::real, 20},
        {"empty output range", {0, 3}, {4, 8}, {10, 9}, 6, patterns::real, 20},
        {"empty input range", {4, 3}, {4, 8}, {9, 10}, 6, patterns::real, 50},
        {"no examples", {0, 3}, {4, 8}, {9, 10}, 0, patterns::real, 20},
        // The edges of the admitted rates and momenta: changes 32 times the
        // program's, none kept, kept almost whole, and changes that stay tiny.
        {"rate 16, momentum 0", {0, 9}, {10, 19}, {20, 29}, 29, patterns::real, 100, 16.0f, 0.0f},
        {"rate 16, largest momentum", {0, 9}, {10, 19}, {20, 29}, 29, patterns::binary, 100,
         16.0f, test_helpers::largest_momentum},
        {"smallest rate, largest momentum", {0, 4}, {5, 9}, {10, 12}, 9, patterns::real, 50,
         0x1p-149f, test_helpers::largest_momentum},
        {"rate 2^-20, momentum 0, tiny inputs", {0, 5}, {6, 9}, {10, 12}, 12, patterns::subnormal,
         50, 0x1p-20f, 0.0f},
    };
    std::vector<path_run> runs = paths_here();
    for (const network &net : networks) {
        set_up(net);
        const std::vector<std::string> differences = run_against_reference(runs, net);
        for (std::size_t p = 0; p < runs.size(); ++p) {
            EXPECT_EQ(differences[p], "") << runs[p].path->name << ": " << net.name;
        }
    }
}

// Random shapes (any layer order, 1 to 12 nodes a layer or, for one in
// four, up to 28; 1 to 29 examples), pattern kinds, weight scales up to
// saturation and, for all but one network in four (which keeps the program's
// values), rates and momenta over the admitted range, each from its own seed,
// which a failure names: network n has seed 1000 + n. 160 networks in
// shards of 20 seeds, which ctest runs side by side; the quick tier runs two
// shards ("Sample"), the full tier all eight ("Rest" carries the CTest label
// "exhaustive"). The certified paths must also have reached every kind of
// exact step, so that those are compared too: every shard reaches net-input,
// gradient, error and update steps and cycles left to the engine; an exact sigmoid is rare
// (hundreds per path in the shard of seeds 1120 to 1139, a few or none in
// any other), so that shard runs in both tiers and must reach it.
constexpr int networks_per_shard = 20;
constexpr int shard_with_exact_sigmoids = 6;

class RandomNetworks : public testing::TestWithParam<int> {};

std::string seed_range_name(const testing::TestParamInfo<int> &shard) {
    const int first = 1000 + shard.param * networks_per_shard;
    return "Seeds" + std::to_string(first) + "To" +
           std::to_string(first + networks_per_shard - 1);
}

TEST_P(RandomNetworks, EveryPathMatchesTheReference) {
    const int first_network = GetParam() * networks_per_shard;
    const patterns kinds[] = {patterns::real,  patterns::binary, patterns::short_mantissa,
                              patterns::mixed, patterns::large,  patterns::tiny,
                              patterns::huge};
    const char *const kind_names[] = {"real", "binary", "short-mantissa", "mixed",
                                      "large",  "tiny",   "huge"};
    const float weight_scales[] = {1.0f, 0.01f, 4.0f, 30.0f};
    std::vector<path_run> runs = paths_here();
    for (int index = first_network; index < first_network + networks_per_shard; ++index) {
        const unsigned seed = 1000u + static_cast<unsigned>(index);
        std::mt19937 shape_generator(seed);
        auto below = [&](int n) {
            return static_cast<int>(shape_generator() % static_cast<unsigned>(n));
        };
        // One network in four may have a layer of up to 28 nodes (seven vectors).
        const int most_nodes = index % 4 == 3 ? 28 : 12;
        int sizes[3] = {1 + below(most_nodes), 1 + below(most_nodes), 1 + below(most_nodes)};
        while (sizes[0] + sizes[1] + sizes[2] > node_slots) {
            --*std::max_element(sizes, sizes + 3);
        }
        int order[3] = {0, 1, 2};
        std::shuffle(order, order + 3, shape_generator);
        int start = below(node_slots + 1 - (sizes[0] + sizes[1] + sizes[2]));
        int ranges[3][2];
        for (const int layer : order) {
            ranges[layer][0] = start;
            ranges[layer][1] = start + sizes[layer] - 1;
            start += sizes[layer];
        }
        const int kind_index = below(7);
        const patterns kind = kinds[kind_index];
        const float scale = weight_scales[below(4)];
        const int examples = 1 + below(29);
        const auto rate_bits = static_cast<std::uint32_t>(shape_generator());
        const auto momentum_bits = static_cast<std::uint32_t>(shape_generator());
        const bool program_values = index % 4 == 0;
        const network net{"random network, seed " + std::to_string(seed),
                          {ranges[0][0], ranges[0][1]},
                          {ranges[1][0], ranges[1][1]},
                          {ranges[2][0], ranges[2][1]},
                          examples,
                          kind,
                          60,
                          program_values ? program_learn_rate
                                         : test_helpers::drawn_rate(rate_bits),
                          program_values ? program_momentum
                                         : test_helpers::drawn_momentum(momentum_bits)};
        ASSERT_TRUE(learning_parameters_admitted(net.rate, net.momentum));
        char parameters[80];
        std::snprintf(parameters, sizeof parameters, ", rate %a, momentum %a",
                      static_cast<double>(net.rate), static_cast<double>(net.momentum));
        set_up(net, seed, scale);
        const std::vector<std::string> differences = run_against_reference(runs, net);
        for (std::size_t p = 0; p < runs.size(); ++p) {
            EXPECT_EQ(differences[p], "")
                << runs[p].path->name << ": " << net.name << ", " << kind_names[kind_index]
                << " patterns, weight scale " << scale << parameters;
        }
    }
    // A path that differed was left out of the rest of its network: its
    // counts of exact steps cover part of the shard and would only mislead.
    if (HasFailure()) {
        return;
    }
    const fallback_tally *scalar_tally = nullptr;
    for (const path_run &run : runs) {
        const fallback_tally &tally = run.tally;
        const std::string name = run.path->name;
        if (run.path->certified) {
            std::printf("%s: %ld exact sigmoids, %ld net-input steps, %ld gradient steps, "
                        "%ld error steps, %ld update steps, %ld engine cycles\n",
                        name.c_str(), tally.sigmoids, tally.net_input_steps, tally.gradient_steps,
                        tally.error_steps, tally.update_steps, tally.engine_cycles);
            SCOPED_TRACE(name + " reaches every kind of exact step");
            if (GetParam() == shard_with_exact_sigmoids) {
                EXPECT_GT(tally.sigmoids, 0);
            }
            EXPECT_GT(tally.net_input_steps, 0);
            EXPECT_GT(tally.gradient_steps, 0);
            EXPECT_GT(tally.error_steps, 0);
            EXPECT_GT(tally.update_steps, 0);
            EXPECT_GT(tally.engine_cycles, 0);
        }
        // The pair cycle decides every step by the scalar cycle's certificates:
        // it must refuse exactly the same ones (a narrower window in either
        // would refuse fewer), except a gradient step of a zero term on a
        // subnormal sum, which the scalar cycle refuses: the pair cycle skips
        // a zero input's row, and its rows of large terms pass such a step
        // (pair_certificate.h; PairCertificate tests them step by step). A
        // zero activation it skips only in a row whose every step passes,
        // where no sum is subnormal: its net-input steps refused are the
        // scalar cycle's.
        if (name == "scalar certified") {
            scalar_tally = &tally;
        }
        if (name == "pair certified") {
            SCOPED_TRACE("the pair cycle refuses the steps the scalar cycle refuses");
            ASSERT_NE(scalar_tally, nullptr);
            EXPECT_EQ(tally.sigmoids, scalar_tally->sigmoids);
            EXPECT_EQ(tally.net_input_steps, scalar_tally->net_input_steps);
            EXPECT_LE(tally.gradient_steps, scalar_tally->gradient_steps);
            EXPECT_EQ(tally.error_steps, scalar_tally->error_steps);
            EXPECT_EQ(tally.update_steps, scalar_tally->update_steps);
            EXPECT_EQ(tally.engine_cycles, scalar_tally->engine_cycles);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sample, RandomNetworks, testing::Values(0, shard_with_exact_sigmoids),
                         seed_range_name);
INSTANTIATE_TEST_SUITE_P(Rest, RandomNetworks, testing::Values(1, 2, 3, 4, 5, 7), seed_range_name);

// The vector cycle's update refuses a non-finite change or weight, which the
// engine's steps then take, storing any NaN as the one quiet NaN. With finite
// weights and patterns (which the vector cycle requires) only an infinite
// previous change kept with momentum 0 makes one there: infinity times 0. The vector cycle must store it, and
// save it, as the engine does.
TEST(Differential, ANanMadeByTheVectorCyclesUpdateIsTheOneQuietNan) {
    if (!vector_cycle_supported()) {
        GTEST_SKIP() << "no vector cycle on this CPU";
    }
    {
        test_helpers::set_up_heaviest_network(test_helpers::heaviest_inputs::real);
        momentum = 0.0f;
        old_weight_diff[0][10] = HUGE_VALF;
        const snapshot before = take_snapshot(0.0f);
        const snapshot engine = take_snapshot(engine_learning_cycle());
        restore(before);
        fallback_tally tally;
        const snapshot vector = take_snapshot(vector_learning_cycle(&tally));
        ASSERT_EQ(tally.engine_cycles, 0) << "the vector cycle must take this cycle itself";
        EXPECT_EQ(test_helpers::bits(w[0][10]), 0x7FC00000u);
        EXPECT_EQ(first_difference(vector, engine), "");
        // w[0][10] is the first weight of the file.
        ASSERT_EQ(save_weights("nan.wts"), save_result::saved);
        EXPECT_EQ(fake::file("nan.wts").substr(0, 4), "nan ");
    }
}

bool software_format() {
    return !std::is_same_v<extended, long double>;
}

// The dispatch rule, written at learning_cycle in training_loop.cpp.
// learning_cycle decides once per process; each case runs in a fresh
// process (the thread-safe death-test style re-executes the binary).
TEST(Dispatch, KernoNoVectorKeepsTheEngineCycle) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the death test runs the binary again, which fails under qemu-user";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("KERNO_NO_VECTOR", "1", 1);
            std::exit(vector_cycle_in_use() || pair_cycle_in_use() || scalar_cycle_in_use() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
    // Only 1 refuses: unset, 0, an empty value, yes or 10 leave the dispatch
    // as the machine allows.
    for (const char *value : {static_cast<const char *>(nullptr), "0", "", "yes", "10"}) {
        SCOPED_TRACE(value == nullptr ? "unset" : value);
        EXPECT_EXIT(
            {
                if (value == nullptr) {
                    unsetenv("KERNO_NO_VECTOR");
                } else {
                    setenv("KERNO_NO_VECTOR", value, 1);
                }
                const bool certified_expected = !vector_cycle_supported() && software_format();
                std::exit(vector_cycle_in_use() == vector_cycle_supported() &&
                                  pair_cycle_in_use() ==
                                      (certified_expected && pair_cycle_supported()) &&
                                  scalar_cycle_in_use() ==
                                      (certified_expected && !pair_cycle_supported())
                              ? 0
                              : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

// In this process, as the environment left it: the cycle a run takes here.
TEST(Dispatch, TakesACertifiedCycleWhereTheSoftwareFormatHasNoVectorCycle) {
    if (platform::environment_switch_on("KERNO_NO_VECTOR")) {
        GTEST_SKIP() << "KERNO_NO_VECTOR is set";
    }
    EXPECT_EQ(vector_cycle_in_use(), vector_cycle_supported());
    const bool certified_expected = !vector_cycle_supported() && software_format();
    EXPECT_EQ(pair_cycle_in_use(), certified_expected && pair_cycle_supported());
    EXPECT_EQ(scalar_cycle_in_use(), certified_expected && !pair_cycle_supported());
}

// A forward sum whose double lands exactly on a float midpoint while the
// extended sum lies just below it: 1.5 w with w = 1 + 9 2^-23 is a midpoint
// (25 bits), the sum before it is -2^-60, below half a unit of the double,
// so the double rounds to the midpoint and then to even (up), where the
// engine's sum keeps the -2^-60 and rounds down. The activation 1.5 is no
// power of two, so the step must be refused and taken exactly; the two
// roundings of the net input give different activations, so a waiver taken
// too widely shows in h.
TEST(Differential, AForwardSumOnAFloatMidpointIsTheEngines) {
    for (const cycle_path &path : paths) {
        if (!path.certified || !path.runs_here()) {
            continue;
        }
        SCOPED_TRACE(path.name);
        reset_network_state();
        first_node_in_input = 0;
        last_node_in_input = 1;
        first_node_in_hidden = last_node_in_hidden = 2;
        first_node_in_output = last_node_in_output = 3;
        num_of_train_egs = 1;
        i[1][0] = 0x1p-30f;
        i[1][1] = 1.5f;
        t[1][3] = 0.9f;
        w[0][2] = -0x1p-30f;
        w[1][2] = 0x1.000012p0f;
        w[2][3] = 0.5f;
        const snapshot before = take_snapshot(0.0f);
        const snapshot engine = take_snapshot(engine_learning_cycle());
        restore(before);
        fallback_tally tally;
        const snapshot certified = take_snapshot(path.cycle(tally));
        EXPECT_EQ(first_difference(certified, engine), "");
        EXPECT_EQ(tally.net_input_steps, 1);
    }
    reset_network_state();
}

// Where the extended format is the x87's, the smallest networks are left to the
// engine's cycle, which is faster there: below 8 weights times examples.
TEST(Dispatch, TheSmallestNetworksAreTheEnginesWithTheX87Format) {
    const struct {
        int inputs, hidden, outputs, examples;
        bool vector_pays;
    } cases[] = {{1, 1, 1, 1, false}, {1, 1, 1, 3, false}, {2, 1, 1, 2, false},
                 {1, 1, 1, 4, true},  {1, 2, 1, 2, true},  {3, 3, 1, 4, true},
                 {10, 10, 10, 29, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.inputs) + "-" + std::to_string(c.hidden) + "-" +
                     std::to_string(c.outputs) + ", " + std::to_string(c.examples) + " examples");
        first_node_in_input = 0;
        last_node_in_input = c.inputs - 1;
        first_node_in_hidden = c.inputs;
        last_node_in_hidden = c.inputs + c.hidden - 1;
        first_node_in_output = c.inputs + c.hidden;
        last_node_in_output = c.inputs + c.hidden + c.outputs - 1;
        num_of_train_egs = c.examples;
        EXPECT_EQ(vector_cycle_pays(), software_format() || c.vector_pays);
    }
    reset_network_state();
}

} // namespace
} // namespace kerno
