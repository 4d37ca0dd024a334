// kernotool trace against the engine: every number the trace prints is read
// back and compared, bit for bit, with the state the engine's own cycle
// stores when it runs the same cycle in this process (activations, weights
// before and after, previous and new changes, gradients by the literal
// reference's grad1 and grad2 (an oracle of its own),
// the error sum); the filters keep only what they name; wrong requests are
// refused.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "engine/backprop.h"
#include "engine/forward_pass.h"
#include "engine/network_state.h"
#include "engine/rounding_steps.h"
#include "engine/training_loop.h"
#include "fake_platform.h"
#include "literal_learning.h"
#include "run_helpers.h"
#include "state_snapshot.h"
#include "tool_io.h"
#include "tool_test_helpers.h"

namespace kerno {
namespace {

using test_helpers::bits;
using test_helpers::contains;

// The engine's state around cycle N, from the engine's own functions: before
// the update (the weights and changes it starts from, the activations of its
// forward pass), the gradients, and after it (new weights, changes, error).
struct engine_cycle {
    // Both copies come from the same cycle. The activations in "before" belong to the weights in
    // "before", because the forward pass has run and the update has not.
    test_helpers::state_snapshot before, after;
    // Indexed [from][to]. Only input-to-hidden and hidden-to-output pairs are filled; the rest
    // stay zero from the value initialisation in run_engine().
    float gradient[node_slots][node_slots];
};

// Works on the engine's global state and leaves the network loaded when it returns. check_trace()
// and weights_of_network() read those globals (inputs, targets, node ranges, example count), so
// this must run before them, with the same network.
engine_cycle run_engine(const std::string &net, int cycle, float rate, float momentum_value) {
    engine_cycle state{};
    reset_network_state();
    fake::reset();
    fake::set_file("net", read_file(examples / (net + ".net")));
    fake::set_file("wts", read_file(examples / (net + ".wts")));
    int status = 0;
    // The && loads the weights only once the definition has loaded. EXPECT rather than ASSERT,
    // since a fatal gtest assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(tool::load_definition("net", status) && tool::load_exact_weights("wts", status));
    // Set before the first cycle, so the cycles that lead up to the traced one use the same rate
    // and momentum.
    learn_rate = rate;
    momentum = momentum_value;
    // Runs the cycles before the traced one whole: six of them for cycle 7, none for cycle 1. The
    // traced cycle is then taken step by step below, so its state can be copied between the steps.
    for (int done = 1; done < cycle; ++done) {
        engine_learning_cycle();
    }
    forward_pass_all_examples();
    // The error is not known yet, so 0 is passed in; the comparisons read the error from "after"
    // alone.
    state.before = test_helpers::take_snapshot(0.0f);
    // The gradients have to be taken before alterweight(): the reference functions get only node
    // numbers and work from the global state, whose weights the update replaces.
    for (int m = first_node_in_input; m <= last_node_in_input; ++m) {
        for (int n = first_node_in_hidden; n <= last_node_in_hidden; ++n) {
            state.gradient[m][n] = reference::grad2(m, n);
        }
    }
    for (int m = first_node_in_hidden; m <= last_node_in_hidden; ++m) {
        for (int n = first_node_in_output; n <= last_node_in_output; ++n) {
            state.gradient[m][n] = reference::grad1(m, n);
        }
    }
    // From here the globals hold the new weights and changes. The error is computed after the
    // update, with no further forward pass run in this function.
    alterweight();
    state.after = test_helpers::take_snapshot(calc_error());
    return state;
}

// A printed stored value: "%f", and in brackets the digits that read back
// as the float where "%f" does not. The "%f" part must be the float's, and
// the value as read must be the float.
struct printed {
    std::string six;
    std::string exact; // empty when absent
};

// Adds two capture groups wherever it is used: the "%f" text, then the bracketed digits if
// present. A pattern with two groups of its own, such as the weight line, therefore has its value
// in groups 3 and 4.
const std::string value_pattern = "(-?[0-9]+\\.[0-9]+|nan|-nan|-?inf)(?: \\[([^\\]]+)\\])?";

// "at" is the group holding the "%f" text; the group after it must be the bracketed digits. For
// example, 0.1f prints as 0.100000, which reads back as the same float and needs no brackets,
// while 1e-7f prints as 0.000000 and does need them.
void expect_value(const std::smatch &found, std::size_t at, float stored, const std::string &what) {
    SCOPED_TRACE(what + ": " + found[0].str());
    // Large enough for any float: the greatest takes 39 digits before the point, and with sign,
    // point and six decimals that is 47 characters.
    char six[64];
    std::snprintf(six, sizeof six, "%f", static_cast<double>(stored));
    EXPECT_EQ(found[at].str(), six);
    const std::string digits = found[at + 1].matched ? found[at + 1].str() : found[at].str();
    const float read = std::strtof(digits.c_str(), nullptr);
    // A NaN read from text need not have the same bits as the stored one, so only its being a NaN
    // is compared.
    if (std::isnan(stored)) {
        EXPECT_TRUE(std::isnan(read));
    } else {
        // Comparing bits allows no tolerance and tells -0 from 0. It also catches missing
        // brackets, because the "%f" text is then what was read.
        EXPECT_EQ(bits(read), bits(stored));
    }
    if (found[at + 1].matched) { // brackets only where "%f" is not exact
        EXPECT_NE(bits(std::strtof(six, nullptr)), bits(stored));
    }
}

struct tally {
    // check_trace() passes over lines it does not recognise, so these counts are what shows that
    // the expected lines were present and matched.
    int activations = 0, nets = 0, weights = 0, gradients = 0, previous = 0, changes = 0, moved = 0,
        running_sums = 0, error_terms = 0, errors = 0;
};

// Reads every value of a trace and compares it with the engine's cycle.
tally check_trace(const std::string &text, const engine_cycle &engine) {
    const std::regex example_line("^example (\\d+): .*");
    // Not anchored, unlike the line patterns, because one line can hold several inputs or targets
    // and each is searched for in turn.
    const std::regex input("i\\[(\\d+)\\] = " + value_pattern);
    const std::regex target("t\\[(\\d+)\\] = " + value_pattern);
    const std::regex activation(
        "^  ([ho])\\[(\\d+)\\] = 1/\\(1 \\+ exp\\(-net\\((\\d+)\\)\\)\\) = " + value_pattern + "$");
    // Net inputs, changes and new weights all end in a line of this one shape, so the text alone
    // does not tell which is meant; "awaiting" does.
    const std::regex result("^ +=  ?" + value_pattern + "$");
    const std::regex weight("^w\\[(\\d+)\\]\\[(\\d+)\\] = " + value_pattern + "$");
    const std::regex gradient("^  g = (?:-\\(running sum\\) = )?" + value_pattern + "$");
    const std::regex previous("^  previous change = " + value_pattern + "$");
    const std::regex running("^    running sum " + value_pattern + "$");
    const std::regex error_term("^  example (\\d+), output (\\d+): \\(.*\\)\\^2, sum " +
                                value_pattern + "$");
    const std::regex error_sum("^E = " + value_pattern + "$");
    tally seen;
    // The place reached in the trace. Values are looked up with these, so an example line must
    // come before its activations, and a weight line before its gradient and changes.
    int example = 0, from = -1, to = -1;
    float net = 0.0f, last_running = 0.0f, last_error = 0.0f;
    bool net_read = false, running_read = false, last_error_is_e = false;
    // Which calculation was opened last and still lacks its result. Lines in between leave it
    // alone; the first result line uses it up.
    enum { none, forward, change, moved } awaiting = none;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch found;
        if (std::regex_match(line, found, example_line)) {
            example = std::stoi(found[1]);
            for (auto it = std::sregex_iterator(line.begin(), line.end(), input);
                 it != std::sregex_iterator(); ++it) {
                const std::smatch &each = *it;
                expect_value(each, 2, i[example][std::stoi(each[1])], "input");
            }
        } else if (line.rfind("  targets: ", 0) == 0) {
            for (auto it = std::sregex_iterator(line.begin(), line.end(), target);
                 it != std::sregex_iterator(); ++it) {
                const std::smatch &each = *it;
                expect_value(each, 2, t[example][std::stoi(each[1])], "target");
            }
        } else if (line.rfind("  net(", 0) == 0) {
            awaiting = forward;
        } else if (line.rfind("  change = ", 0) == 0) {
            awaiting = change;
        } else if (line.rfind("  new w[", 0) == 0) {
            awaiting = moved;
        } else if (std::regex_match(line, found, result) && awaiting != none) {
            // Takes the bracketed digits when there are any, since the six decimals alone would
            // not give the exact float.
            const float value =
                std::strtof((found[2].matched ? found[2].str() : found[1].str()).c_str(), nullptr);
            if (awaiting == forward) {
                // Only kept here; the activation line that follows checks it by putting it through
                // the engine's sigmoid.
                net = value;
                net_read = true;
                ++seen.nets;
            } else if (awaiting == change) {
                // The same array serves twice: after the update it holds this cycle's change, and
                // in "before" it holds the previous one.
                expect_value(found, 1, engine.after.old_weight_diff[from][to], "change");
                ++seen.changes;
            } else {
                expect_value(found, 1, engine.after.w[from][to], "new weight");
                ++seen.moved;
            }
            awaiting = none;
        } else if (std::regex_match(line, found, activation)) {
            const int node = std::stoi(found[2]);
            EXPECT_EQ(found[3].str(), found[2].str());
            expect_value(found, 4,
                         found[1] == "h" ? engine.before.h[example][node] : engine.before.o[example][node],
                         "activation");
            EXPECT_TRUE(net_read) << line;
            EXPECT_EQ(bits(steps::sigmoid(net)),
                      bits(found[1] == "h" ? engine.before.h[example][node] : engine.before.o[example][node]))
                << "the net input printed gives the stored activation: " << line;
            // Cleared so that each activation needs a net input of its own and cannot pass on the
            // one printed for an earlier node.
            net_read = false;
            ++seen.activations;
        } else if (std::regex_match(line, found, weight)) {
            from = std::stoi(found[1]);
            to = std::stoi(found[2]);
            expect_value(found, 3, engine.before.w[from][to], "weight");
            // Forgets the sums of the previous weight, so a gradient is only compared with running
            // sums printed under its own weight.
            running_read = false;
            ++seen.weights;
        } else if (std::regex_match(line, found, running)) {
            last_running =
                std::strtof((found[2].matched ? found[2].str() : found[1].str()).c_str(), nullptr);
            running_read = true;
            ++seen.running_sums;
        } else if (std::regex_match(line, found, gradient)) {
            expect_value(found, 1, engine.gradient[from][to], "gradient");
            if (running_read) {
                // The gradient is the last running sum with its sign turned. Negation loses no
                // precision, so the bits must agree.
                EXPECT_EQ(bits(-last_running), bits(engine.gradient[from][to]));
            }
            ++seen.gradients;
        } else if (std::regex_match(line, found, previous)) {
            expect_value(found, 1, engine.before.old_weight_diff[from][to], "previous change");
            ++seen.previous;
        } else if (std::regex_match(line, found, error_term)) {
            // The running sum after the last term is E.
            last_error =
                std::strtof((found[4].matched ? found[4].str() : found[3].str()).c_str(), nullptr);
            // True only if the latest term is that of the last output in the last example. With
            // --example 2 on xor, which has four examples, it stays false and the partial sum is
            // not compared with E.
            last_error_is_e = std::stoi(found[1]) == num_of_train_egs &&
                              std::stoi(found[2]) == last_node_in_output;
            ++seen.error_terms;
        } else if (std::regex_match(line, found, error_sum)) {
            expect_value(found, 1, engine.after.error, "error sum");
            if (last_error_is_e) {
                EXPECT_EQ(bits(last_error), bits(engine.after.error)) << "the last running sum is E";
            }
            ++seen.errors;
        }
    }
    return seen;
}

// Counts from the loaded network's node ranges. For xor, 3 input, 3 hidden and 1 output node give
// 3 * 3 + 3 * 1 = 12.
int weights_of_network() {
    const int hidden = nodes_in(first_node_in_hidden, last_node_in_hidden);
    return nodes_in(first_node_in_input, last_node_in_input) * hidden +
           hidden * nodes_in(first_node_in_output, last_node_in_output);
}

// Runs the tool as a separate process from the examples directory. The options go into the shell
// command unquoted, so a caller can also pass redirections in them.
command_result trace(const std::string &net, const std::string &options) {
    return run("cd " + quoted(examples.string()) + " && " + kernotool + " trace " + net + ".net " +
               net + ".wts " + options);
}

// The whole trace: every value of every example, weight and the error sum.
TEST(KernotoolTrace, EveryPrintedNumberIsTheEnginesStoredValue) {
    // rate and momentum must repeat what the options say, or be 0.5 and 0.9 where the options
    // leave them out, as the engine run takes its values from here.
    const struct {
        const char *net;
        int cycle;
        float rate, momentum;
        const char *options;
    } cases[] = {
        {"xor", 1, 0.5f, 0.9f, ""},
        {"xor", 7, 0.5f, 0.9f, "--cycle 7"},
        {"xor", 4, 0.3f, 0.25f, "--cycle 4 --rate 0.3 --momentum 0.25"},
        {"char123", 1, 0.5f, 0.9f, ""},
        {"char123", 12, 2.0f, 0.5f, "--cycle 12 --rate 2 --momentum 0.5"},
        {"and_or", 3, 0.5f, 0.9f, "--cycle 3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.net) + " " + c.options);
        const command_result traced = trace(c.net, c.options);
        ASSERT_EQ(traced.status, 0) << traced.output;
        const engine_cycle engine = run_engine(c.net, c.cycle, c.rate, c.momentum);
        const tally seen = check_trace(traced.output, engine);
        // One activation and one net input per hidden and output node in each example: 4 * (3 + 1)
        // = 16 for xor.
        const int units = num_of_train_egs * (nodes_in(first_node_in_hidden, last_node_in_hidden) +
                                              nodes_in(first_node_in_output, last_node_in_output));
        EXPECT_EQ(seen.activations, units);
        EXPECT_EQ(seen.nets, units);
        const int weights = weights_of_network();
        EXPECT_EQ(seen.weights, weights);
        EXPECT_EQ(seen.gradients, weights);
        EXPECT_EQ(seen.previous, weights);
        EXPECT_EQ(seen.changes, weights);
        EXPECT_EQ(seen.moved, weights);
        EXPECT_EQ(seen.error_terms,
                  num_of_train_egs * nodes_in(first_node_in_output, last_node_in_output));
        EXPECT_EQ(seen.errors, 1);
        // Checked both ways: the mark must appear when both values are the defaults and must be
        // missing when either differs.
        EXPECT_EQ(contains(traced.output, "(kerno's)"), c.rate == 0.5f && c.momentum == 0.9f);
        for (std::size_t at = 0, end = 0; at < traced.output.size(); at = end + 1) {
            end = traced.output.find('\n', at);
            const std::string line = traced.output.substr(at, end - at);
            EXPECT_LE(line.size(), 78u) << line;
            EXPECT_EQ(line.find('\x1b'), std::string::npos) << "no colour in a pipe";
        }
    }
    reset_network_state();
}

// --weight, --node and --example keep only what they name, and what they keep
// is still the engine's.
TEST(KernotoolTrace, FiltersFollowOneWeightNodeOrExample) {
    // One engine run serves all four traces below, since they show the same cycle with different
    // filters and check_trace() only reads the state.
    const engine_cycle engine = run_engine("xor", 3, 0.5f, 0.9f);
    const command_result hidden_weight = trace("xor", "--cycle 3 --weight 3-6");
    ASSERT_EQ(hidden_weight.status, 0) << hidden_weight.output;
    tally seen = check_trace(hidden_weight.output, engine);
    EXPECT_EQ(seen.weights, 1);
    // The leading newline ties the match to the start of a line, where a weight's own section
    // begins.
    EXPECT_TRUE(contains(hidden_weight.output, "\nw[3][6] = "));
    EXPECT_EQ(seen.running_sums, 4) << "one term per example";
    EXPECT_EQ(seen.changes, 1);
    EXPECT_EQ(seen.moved, 1);
    EXPECT_EQ(seen.activations, 0);
    EXPECT_FALSE(contains(hidden_weight.output, "Forward pass"));
    EXPECT_EQ(seen.errors, 1);

    const command_result input_weight = trace("xor", "--cycle 3 --weight 1-4");
    seen = check_trace(input_weight.output, engine);
    EXPECT_EQ(seen.weights, 1);
    EXPECT_TRUE(contains(input_weight.output, "\nw[1][4] = "));
    EXPECT_EQ(seen.running_sums, 4) << "one term per example and output node";

    const command_result node = trace("xor", "--cycle 3 --node 4");
    seen = check_trace(node.output, engine);
    EXPECT_EQ(seen.activations, 4) << "h[4] of every example";
    // Three weights into node 4, from nodes 0 to 2, and one out of it, to node 6.
    EXPECT_EQ(seen.weights, 4);
    for (const char *kept : {"\nw[0][4] = ", "\nw[1][4] = ", "\nw[2][4] = ", "\nw[4][6] = ",
                             "  hidden 4, share from output 6"}) {
        EXPECT_TRUE(contains(node.output, kept)) << kept;
    }
    for (const char *left_out : {"h[3] = 1", "o[6] = 1", "hidden 3, share", "\nw[3][6] = "}) {
        EXPECT_FALSE(contains(node.output, left_out)) << left_out;
    }

    const command_result one_example = trace("xor", "--cycle 3 --example 2");
    seen = check_trace(one_example.output, engine);
    EXPECT_EQ(seen.activations, 4) << "3 hidden and 1 output node of example 2";
    EXPECT_EQ(seen.weights, 12) << "every gradient still sums every example";
    EXPECT_EQ(seen.error_terms, 1);
    EXPECT_TRUE(contains(one_example.output, "\nexample 2: "));
    EXPECT_FALSE(contains(one_example.output, "\nexample 1:"));
    reset_network_state();
}

TEST(KernotoolTrace, RefusesWhatItCannotTrace) {
    // In these cases status 2 goes with requests that are wrong in themselves, and status 1 with
    // well-formed ones that this network or its training cannot meet.
    const struct {
        const char *options;
        int status;
        const char *message;
    } cases[] = {
        {"--cycle 0", 2, "--cycle takes a number from 1 to 10000"},
        {"--cycle 10001", 2, "--cycle takes a number from 1 to 10000"},
        {"--cycle 242", 1, "kerno's training completes at cycle 241"},
        {"--example 0", 2, "--example takes an example number from 1"},
        {"--example 5", 1, "there is no example 5"},
        {"--weight 0-6", 1, "has no weight from node 0 to node 6"},
        {"--weight 6-3", 1, "has no weight from node 6 to node 3"},
        {"--weight 3", 2, "--weight takes two node numbers, FROM-TO"},
        {"--node 7", 1, "has no node 7"},
        {"--node 3 --weight 3-6", 2, "one weight or one node, not both"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        // The order of the redirections matters: errors are sent to the captured pipe first and
        // normal output is then dropped, so the message is found only if it was written to
        // standard error.
        const command_result result = trace("xor", std::string(c.options) + " 2>&1 >/dev/null");
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(contains(result.output, c.message)) << result.output;
    }
    // Called through run() because trace() uses one name for both files, and here the definition
    // and the weights have different names.
    const command_result untrained = run("cd " + quoted(examples.string()) + " && " + kernotool +
                                         " trace xor_test.net xor.wts 2>&1");
    EXPECT_EQ(untrained.status, 1);
    EXPECT_TRUE(contains(untrained.output, "nothing to train")) << untrained.output;
    // The last cycle before kerno completes can be traced, and says so.
    const command_result last = trace("xor", "--cycle 241 --weight 3-6");
    // The accepted side of the limit whose refused side, cycle 242, is in the table above.
    EXPECT_EQ(last.status, 0);
    EXPECT_TRUE(contains(last.output, "E is below 0.2: kerno's training completes at this cycle."));
}

} // namespace
} // namespace kerno
