// The trace of one learning cycle. Every printed value is formed by the
// engine's own rounding steps (engine/rounding_steps.h) in the engine's order, and
// before anything is printed the same cycle is run by the engine's batch
// functions and every traced activation, change, new weight and the error sum
// is compared with what they store, bit for bit. A stored value is printed
// "%f", as kerno prints; where six decimals do not read back as that float,
// the fewest digits that do follow in brackets. The text is plain ASCII,
// at most 78 columns wherever the numbers allow, for a terminal or paper.
#include "trace.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/backprop.h"
#include "engine/forward_pass.h"
#include "engine/network_state.h"
#include "engine/rounding_steps.h"
#include "engine/training_loop.h"
#include "tool_io.h"

namespace kerno::tool {

namespace {

// The width counts the indent as well. wrapped() breaks only between parts, so one part that is
// wider than this still runs over.
constexpr std::size_t line_width = 78;

// Serves both stored(), to choose the brackets, and disagreement(), to compare the trace with the
// engine. Two NaNs count as equal whatever their bits, so a cycle whose values have become NaN can
// still agree with the engine; a plain == would report a difference there.
bool same_float(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    // By bit pattern (0 and -0 differ); memcpy, as the WebAssembly build's
    // library has no std::bit_cast.
    std::uint32_t a_bits = 0, b_bits = 0;
    std::memcpy(&a_bits, &a, sizeof a);
    std::memcpy(&b_bits, &b, sizeof b);
    return a_bits == b_bits;
}

std::string six_decimals(float value) {
    // The longest finite float in "%f" is the negative of the largest one: a sign, 39 digits, the
    // point, six decimals and the terminator make 48 bytes, so nothing is cut off.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

// A stored float, exactly: "%f", and the digits that read back as it when
// "%f" does not.
std::string stored(float value) {
    const std::string text = six_decimals(value);
    // The test reads the printed text back instead of looking at the size of the value. 0.5 prints
    // as "0.500000" and stands alone; the float nearest to 1/3 prints as "0.333333", which reads
    // back as another float, so it becomes "0.333333 [0.33333334]".
    if (same_float(std::strtof(text.c_str(), nullptr), value)) {
        return text;
    }
    return text + " [" + shortest_decimal(value) + "]";
}

// A factor written into a product: "%f", a negative one in parentheses.
std::string factor(float value) {
    const std::string text = six_decimals(value);
    // The sign is taken from the text, not from the value: a tiny negative number prints as
    // "-0.000000" and still needs its parentheses after a "*".
    return text[0] == '-' ? "(" + text + ")" : text;
}

// A value of the extended format that the engine never stores, to six
// significant digits.
std::string approximate(extended value) {
    char text[48];
    // The value is narrowed to float first and then cut to six digits, for display only. The
    // callers hand the extended value itself to the next step function, so this rounding never
    // enters a sum.
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(static_cast<float>(value)));
    return text;
}

std::string approximate_factor(extended value) {
    const std::string text = approximate(value);
    return text[0] == '-' ? "(" + text + ")" : text;
}

std::string node_number(int node) {
    return std::to_string(node);
}

// `head` and the parts joined by `joiner`, each line broken before a part that
// would pass the line width and continued under the first part.
std::string wrapped(const std::string &head, const std::vector<std::string> &parts,
                    const std::string &joiner) {
    std::string out = head;
    // Only the text after the last line break counts as indent. Without a break, rfind gives npos,
    // and npos + 1 wraps to 0, so the whole head counts. For "\nexample 1: " the size is 12 and
    // the break is at 0, which gives 11.
    const std::size_t indent = head.size() - (head.rfind('\n') + 1);
    std::size_t column = indent;
    // The joiner without its trailing blanks, so that a broken line does not end in a space: " + "
    // leaves " +" and ", " leaves ",".
    const std::string ending = joiner.substr(0, joiner.find_last_not_of(' ') + 1);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        // Room for the part, and for the joiner's end after it unless it is
        // the last.
        const std::size_t after = k + 1 < parts.size() ? ending.size() : 0;
        // The first part goes straight after the head without a width check, since the
        // continuation lines are aligned under it. With no parts at all, the result is the head
        // and a line end.
        if (k == 0) {
            out += parts[k];
            column += parts[k].size();
        } else if (column + joiner.size() + parts[k].size() + after > line_width) {
            // With " + " as joiner, column 60 and a part of 14 characters, a part with others
            // after it needs 60 + 3 + 14 + 2 = 79 and moves to a new line; as the last part it
            // needs 77 and stays.
            out += ending + "\n" + std::string(indent, ' ') + parts[k];
            column = indent + parts[k].size();
        } else {
            out += joiner + parts[k];
            column += joiner.size() + parts[k].size();
        }
    }
    return out + "\n";
}

// The bounds are part of the loaded network's state, so the answer holds only for the definition
// in use. weight() relies on it to choose between the two gradient formulas.
bool is_input(int node) {
    return node >= first_node_in_input && node <= last_node_in_input;
}
bool is_hidden(int node) {
    return node >= first_node_in_hidden && node <= last_node_in_hidden;
}

// What the trace computed for the cycle, to be compared with the engine's.
struct traced_cycle {
    // Indexed by the example and node numbers themselves, with examples counted from 1, so row 0
    // stays unused. Hidden and output units share a row; the columns of input nodes are not
    // written.
    float activation[example_rows][node_slots];
    // Lower node first and upper node second, as in w and old_weight_diff, so that disagreement()
    // can compare equal indices.
    float change[node_slots][node_slots];
    float new_weight[node_slots][node_slots];
    float error_sum;
};

// Each section method returns its text, and all but error_terms() also record their values in
// traced_, which is why they must run even when their text is dropped. They are const, yet write
// through the reference. They read the engine's arrays as they stand, so they belong after the
// forward pass and before the weights move. The request and the traced cycle must outlive the
// object.
class tracer {
  public:
    tracer(const trace_request &request, traced_cycle &traced)
        : request_(request), traced_(traced) {}

    std::string forward_pass() const;
    std::string error_terms() const;
    std::string weight_updates() const;
    std::string error_sum() const;

  private:
    bool example_shown(int example) const {
        return request_.example == 0 || request_.example == example;
    }
    // Following a weight turns off every node's lines. Otherwise a negative node shows all of
    // them, and a given node only its own.
    bool node_shown(int node) const {
        return request_.weight_from < 0 && (request_.node < 0 || request_.node == node);
    }
    // A followed weight hides all others. A node selects the weights on both its sides: for node
    // 5, those that lead into 5 and those that lead out of it.
    bool weight_shown(int from, int to) const {
        if (request_.weight_from >= 0) {
            return request_.weight_from == from && request_.weight_to == to;
        }
        return request_.node < 0 || request_.node == from || request_.node == to;
    }
    std::string unit(int example, int node, int first_below, int last_below, const char *below,
                     const float (*values)[node_slots], const char *name) const;
    std::string weight(int from, int to) const;

    const trace_request &request_;
    traced_cycle &traced_;
};

// One unit of one example: its net input term by term and its sigmoid.
std::string tracer::unit(int example, int node, int first_below, int last_below, const char *below,
                         const float (*values)[node_slots], const char *name) const {
    std::vector<std::string> symbols;
    std::vector<std::string> numbers;
    // The sum goes through a float after each term, so the nodes must be added in ascending order
    // from zero: another order can round differently and fail the bit comparison.
    float net = 0.0f;
    for (int m = first_below; m <= last_below; ++m) {
        symbols.push_back("w[" + node_number(m) + "][" + node_number(node) + "]*" + below + "[" +
                          node_number(m) + "]");
        // The line shows six-decimal factors, while the sum beside it takes the floats themselves.
        // Working the printed products by hand may therefore differ from the net input in the last
        // digits.
        numbers.push_back(factor(w[m][node]) + "*" + factor(values[example][m]));
        net = steps::add_net_input_term(net, w[m][node], values[example][m]);
    }
    const float activation = steps::sigmoid(net);
    // Recorded whether or not the caller keeps the lines, because disagreement() reads the slot of
    // every hidden and output unit.
    traced_.activation[example][node] = activation;
    const std::string label = "  net(" + node_number(node) + ") = ";
    // Two characters less than the label, so that the "= " of the following lines falls under the
    // label's own. "  net(5) = " has 11 characters, which gives 9 blanks.
    const std::string more(label.size() - 2, ' ');
    std::string text;
    // An empty layer below leaves the net input at 0, for which the sigmoid's formula gives 1/(1 +
    // 1) = 0.5.
    if (symbols.empty()) {
        text += label + "0 (no node below)\n";
    } else {
        text += wrapped(label, symbols, " + ");
        text += wrapped(more + "= ", numbers, " + ");
        text += more + "= " + stored(net) + "\n";
    }
    text += "  " + std::string(name) + "[" + node_number(node) + "] = 1/(1 + exp(-net(" +
            node_number(node) + "))) = " + stored(activation) + "\n";
    return text;
}

std::string tracer::forward_pass() const {
    std::string text = "\nForward pass: net(n) = sum over the nodes m below of w[m][n]*a(m),\n"
                       "a(n) = 1/(1 + exp(-net(n))); a is i for an input node, h for a hidden\n"
                       "node, o for an output node.\n";
    for (int example = 1; example <= num_of_train_egs; ++example) {
        const bool shown = example_shown(example);
        std::string block;
        std::vector<std::string> inputs;
        for (int m = first_node_in_input; m <= last_node_in_input; ++m) {
            inputs.push_back("i[" + node_number(m) + "] = " + stored(i[example][m]));
        }
        block += wrapped("\nexample " + std::to_string(example) + ": ", inputs, ", ");
        std::vector<std::string> targets;
        for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
            targets.push_back("t[" + node_number(k) + "] = " + stored(t[example][k]));
        }
        block += wrapped("  targets: ", targets, ", ");
        // Every unit is traced (the check needs all); the lines of the units
        // asked for are kept.
        for (int n = first_node_in_hidden; n <= last_node_in_hidden; ++n) {
            const std::string lines =
                unit(example, n, first_node_in_input, last_node_in_input, "i", i, "h");
            block += node_shown(n) ? lines : "";
        }
        for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
            // The output units are formed from the engine's stored h, not from the activations
            // just traced. A difference in a hidden unit therefore does not carry over into the
            // traced outputs.
            const std::string lines =
                unit(example, k, first_node_in_hidden, last_node_in_hidden, "h", h, "o");
            block += node_shown(k) ? lines : "";
        }
        // An example that was not asked for is dropped only here, after unit() has recorded its
        // activations. Skipping it at the top of the loop would leave its slots unwritten for the
        // comparison.
        text += shown ? block : "";
    }
    return text;
}

std::string tracer::error_terms() const {
    std::string text = "\nError terms, formed in the extended format and never stored (shown to\n"
                       "six digits): for an output node k, (t - o)*o*(1 - o); for a hidden node "
                       "n,\nits share from each output node k, that term*w[n][k]*h[n]*(1 - "
                       "h[n]).\n";
    for (int example = 1; example <= num_of_train_egs; ++example) {
        // Skipping early is possible here, unlike in forward_pass(), because this section records
        // nothing in traced_.
        if (!example_shown(example)) {
            continue;
        }
        text += "\nexample " + std::to_string(example) + ":\n";
        for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
            // For a hidden node the terms of all output nodes are shown too, since each of its
            // shares below starts from one of them. For an output node only its own term appears.
            if (!node_shown(k) && !(request_.node >= 0 && is_hidden(request_.node))) {
                continue;
            }
            const float out = o[example][k];
            text += "  output " + node_number(k) + ", (t - o)*o*(1 - o):\n";
            // The result after "~" belongs to the last factor's string, so a line break cannot
            // separate the two.
            text += wrapped(
                "    ",
                {"(" + six_decimals(t[example][k]) + " - " + six_decimals(out) + ")", factor(out),
                 "(1 - " + six_decimals(out) + ") ~ " + approximate(steps::output_error_term(t[example][k], o[example][k]))},
                "*");
        }
        for (int n = first_node_in_hidden; n <= last_node_in_hidden; ++n) {
            if (!node_shown(n)) {
                continue;
            }
            for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
                // Formed anew for each hidden node and passed on in the extended format; going
                // through a float, or through the printed digits, would round it before the share
                // is formed.
                const extended output_error = steps::output_error_term(t[example][k], o[example][k]);
                const float hidden = h[example][n];
                text += "  hidden " + node_number(n) + ", share from output " + node_number(k) +
                        ", that term*w[" + node_number(n) + "][" + node_number(k) + "]*h[" +
                        node_number(n) + "]*(1 - h[" + node_number(n) + "]):\n";
                text += wrapped("    ",
                                {approximate_factor(output_error), factor(w[n][k]), factor(hidden),
                                 "(1 - " + six_decimals(hidden) + ") ~ " +
                                     approximate(steps::input_to_hidden_prefix(output_error, w[n][k], hidden))},
                                "*");
            }
        }
    }
    return text;
}

// One weight: its gradient (term by term when it is the one followed), its
// change and its new value.
std::string tracer::weight(int from, int to) const {
    // Only the weight named by both ends gets its terms written out. For the others the same sums
    // are formed silently, as their changes are compared too.
    const bool followed = request_.weight_from == from && request_.weight_to == to;
    const std::string name = "w[" + node_number(from) + "][" + node_number(to) + "]";
    std::string terms;
    // A float, not an extended: each step function returns the sum rounded, and that rounding is
    // part of the result that has to match.
    float sum = 0.0f;
    if (is_input(from)) {
        if (followed) {
            terms += wrapped("  term of example e, output k: ",
                             {"(t - o)*o*(1 - o)", "w[" + node_number(to) + "][k]",
                              "h[" + node_number(to) + "]", "(1 - h[" + node_number(to) + "])",
                              "i[" + node_number(from) + "]"},
                             "*");
        }
        for (int example = 1; example <= num_of_train_egs; ++example) {
            for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
                // With t = 1, o = 0.5, w[to][k] = 2, h = 0.5 and an input of 1, the error term is
                // 0.5*0.5*0.5 = 0.125, the prefix 0.125*2*0.5*0.5 = 0.0625, and 0.0625 is added.
                // The hidden-to-output weight read here is the one from before the update.
                sum = steps::add_input_to_hidden_term(
                    sum,
                    steps::input_to_hidden_prefix(
                        steps::output_error_term(t[example][k], o[example][k]), w[to][k],
                        h[example][to]),
                    i[example][from]);
                if (followed) {
                    const float out = o[example][k];
                    const float hidden = h[example][to];
                    terms += wrapped(
                        "  example " + std::to_string(example) + ", output " + node_number(k) +
                            ": ",
                        {"(" + six_decimals(t[example][k]) + " - " + six_decimals(out) + ")",
                         factor(out), "(1 - " + six_decimals(out) + ")", factor(w[to][k]),
                         factor(hidden), "(1 - " + six_decimals(hidden) + ")",
                         factor(i[example][from])},
                        "*");
                    terms += "    running sum " + stored(sum) + "\n";
                }
            }
        }
    } else {
        if (followed) {
            terms += "  term of example e: o*(1 - o)*h[" + node_number(from) +
                     "]*(t - o), o and t of output " + node_number(to) + "\n";
        }
        for (int example = 1; example <= num_of_train_egs; ++example) {
            // A weight into an output node affects that output alone, so there is one term per
            // example. The factors come in another order than for the input weights: slope, hidden
            // activation, then difference. Rearranging them could change the last bit. With o =
            // 0.5, h = 0.5 and t = 1 the term is 0.25*0.5*0.5 = 0.0625.
            sum = steps::add_hidden_to_output_term(sum, steps::output_slope(o[example][to]),
                                                  h[example][from],
                                                  steps::output_difference(t[example][to],
                                                                           o[example][to]));
            if (followed) {
                const float out = o[example][to];
                terms += wrapped(
                    "  example " + std::to_string(example) + ": ",
                    {factor(out), "(1 - " + six_decimals(out) + ")", factor(h[example][from]),
                     "(" + six_decimals(t[example][to]) + " - " + six_decimals(out) + ")"},
                    "*");
                terms += "    running sum " + stored(sum) + "\n";
            }
        }
    }
    // The terms use t - o, so the sum is positive where raising the weight brings the outputs
    // nearer their targets. The negated sum is the gradient, which the update then subtracts.
    const float gradient = -sum;
    // Still the change of the cycle before: alterweight() has not yet run, and afterwards this
    // slot holds the current cycle's change.
    const float previous = old_weight_diff[from][to];
    const float change = steps::weight_change(gradient, previous, learn_rate, momentum);
    // With g = -0.0625, rate 0.5 and no previous change, the change is -0.03125, and a weight of 2
    // becomes 2 - (-0.03125) = 2.03125. The result goes only into the trace; w itself is left
    // alone, as other gradients still read it.
    const float moved = steps::moved_weight(w[from][to], change);
    traced_.change[from][to] = change;
    traced_.new_weight[from][to] = moved;
    std::string text = "\n" + name + " = " + stored(w[from][to]) + "\n" + terms;
    text += followed ? "  g = -(running sum) = " + stored(gradient) + "\n"
                     : "  g = " + stored(gradient) + "\n";
    text += "  previous change = " + stored(previous) + "\n";
    text += wrapped("  change = rate*g + momentum*previous = ",
                    {shortest_decimal(learn_rate) + "*" + factor(gradient),
                     shortest_decimal(momentum) + "*" + factor(previous)},
                    " + ");
    text += "         = " + stored(change) + "\n";
    text += "  new " + name + " = w - change = " + six_decimals(w[from][to]) + " - " +
            factor(change) + "\n";
    // Puts this "=" under the one after the weight's name: "  new " and the blank after the name
    // make the 7 added to its length.
    text += std::string(name.size() + 7, ' ') + "= " + stored(moved) + "\n";
    return text;
}

std::string tracer::weight_updates() const {
    std::string text =
        "\nGradients, summed over all " + std::to_string(num_of_train_egs) +
        " examples from this cycle's activations,\n"
        "changes and new weights (rate " +
        shortest_decimal(learn_rate) + ", momentum " + shortest_decimal(momentum) +
        "); every change is\nformed before any weight moves.\n"
        "  input to hidden w[m][n]: g = -(sum over examples e and output nodes k of\n"
        "    (t - o)*o*(1 - o)*w[n][k]*h[n]*(1 - h[n])*i[m])\n"
        "  hidden to output w[m][n]: g = -(sum over examples e of\n"
        "    o*(1 - o)*h[m]*(t - o)), o and t of output node n\n"
        "  change = rate*g + momentum*(previous change), new w = w - change\n";
    for (int from = first_node_in_input; from <= last_node_in_input; ++from) {
        for (int to = first_node_in_hidden; to <= last_node_in_hidden; ++to) {
            // Called before the filter is asked, since the call also records the change and the
            // new weight that disagreement() will look for.
            const std::string lines = weight(from, to);
            text += weight_shown(from, to) ? lines : "";
        }
    }
    for (int from = first_node_in_hidden; from <= last_node_in_hidden; ++from) {
        for (int to = first_node_in_output; to <= last_node_in_output; ++to) {
            const std::string lines = weight(from, to);
            text += weight_shown(from, to) ? lines : "";
        }
    }
    return text;
}

std::string tracer::error_sum() const {
    std::string text = "\nError sum: E = sum over examples and output nodes of (o - t)^2, from "
                       "this\ncycle's outputs (the weights before the update).\n";
    // The sum runs over all examples and outputs, even when few lines are shown. If only example 3
    // was asked for, the first sum printed already contains examples 1 and 2.
    float sum = 0.0f;
    for (int example = 1; example <= num_of_train_egs; ++example) {
        for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
            sum = steps::add_error_term(sum, o[example][k], t[example][k]);
            if (example_shown(example) && node_shown(k)) {
                text += "  example " + std::to_string(example) + ", output " + node_number(k) +
                        ": (" + six_decimals(o[example][k]) + " - " + six_decimals(t[example][k]) +
                        ")^2, sum " + stored(sum) + "\n";
            }
        }
    }
    // The value kept, printed and later compared with calc_error() is the one after canonical(),
    // not the raw running sum.
    traced_.error_sum = canonical(sum);
    return text + "E = " + stored(traced_.error_sum) + "\n";
}

// The first place where the engine's cycle stored another value than the
// trace formed; empty when none.
std::string disagreement(const traced_cycle &traced, float engine_error) {
    // The search follows the order in which values depend on each other: hidden activations,
    // outputs, weights, then the error sum. The place named is thus the earliest stage at which
    // the two cycles part.
    for (int example = 1; example <= num_of_train_egs; ++example) {
        for (int n = first_node_in_hidden; n <= last_node_in_hidden; ++n) {
            if (!same_float(traced.activation[example][n], h[example][n])) {
                return "h[" + node_number(n) + "] of example " + std::to_string(example);
            }
        }
        for (int k = first_node_in_output; k <= last_node_in_output; ++k) {
            if (!same_float(traced.activation[example][k], o[example][k])) {
                return "o[" + node_number(k) + "] of example " + std::to_string(example);
            }
        }
    }
    // Must be used after alterweight(), when old_weight_diff holds this cycle's change and w the
    // moved weight. Either one differing is enough to name the weight.
    auto block = [&](int first_from, int last_from, int first_to, int last_to) -> std::string {
        for (int from = first_from; from <= last_from; ++from) {
            for (int to = first_to; to <= last_to; ++to) {
                if (!same_float(traced.change[from][to], old_weight_diff[from][to]) ||
                    !same_float(traced.new_weight[from][to], w[from][to])) {
                    return "w[" + node_number(from) + "][" + node_number(to) + "]";
                }
            }
        }
        return "";
    };
    std::string found =
        block(first_node_in_input, last_node_in_input, first_node_in_hidden, last_node_in_hidden);
    if (found.empty()) {
        found = block(first_node_in_hidden, last_node_in_hidden, first_node_in_output,
                      last_node_in_output);
    }
    if (found.empty() && !same_float(traced.error_sum, engine_error)) {
        found = "the error sum";
    }
    return found;
}

} // namespace

// For cycle 5 this trains cycles 1 to 4 and leaves the fifth to trace_next_cycle(); for cycle 1
// the loop does nothing. The training changes the shared network state, so a second call would go
// on from the weights the first one left.
bool trace_cycle(const trace_request &request, const std::string &definition, std::string &text,
                 std::string &why) {
    for (int cycle = 1; cycle < request.cycle; ++cycle) {
        error = learning_cycle();
        // The same strict comparison as at the end of the traced cycle: an error exactly at the
        // limit does not complete the training. On this way out `text` is left untouched.
        if (error < stopping_error) {
            why = "kerno's training completes at cycle " + std::to_string(cycle) + " (error " +
                  six_decimals(error) + ", below 0.2), so it never runs cycle " +
                  std::to_string(request.cycle);
            return false;
        }
    }
    return trace_next_cycle(request, definition, text, why);
}

// The order is fixed: the forward pass fills h and o, the tracer reads them with the old weights
// and previous changes, alterweight() moves the weights, and only then can the two be compared.
// `text` is filled before the comparison, so a caller must look at the return value before using
// it.
bool trace_next_cycle(const trace_request &request, const std::string &definition,
                      std::string &text, std::string &why) {
    // The engine's forward pass first: the gradient steps read its activations.
    forward_pass_all_examples();
    // Static storage keeps the arrays off the stack. They are not cleared between calls; the
    // sections below write every element that disagreement() reads. Calls running at the same time
    // would share them.
    static traced_cycle traced; // large; one trace per run
    // The local name is also that of the namespace with the rounding steps. In this function
    // "steps." means the tracer.
    tracer steps(request, traced);
    const bool kernos = learning_parameters_note().empty();
    // Cycle 1 starts directly from the file's weights and gets no "after"; cycle 2 reads "after 1
    // cycle", cycle 3 "after 2 cycles".
    text = "Cycle " + std::to_string(request.cycle) + " of " + definition +
           ", from the weights of " + request.from_file +
           (request.cycle > 1 ? " after " + std::to_string(request.cycle - 1) +
                                    (request.cycle == 2 ? " cycle" : " cycles")
                              : "") +
           ",\nrate " + shortest_decimal(learn_rate) + ", momentum " + shortest_decimal(momentum) +
           (kernos ? " (kerno's)" : " (kerno trains with 0.5 and 0.9)") + ".\n";
    text += "Every number is a float the program stores, printed with six decimals as\n"
            "kerno prints, and in brackets the digits that read back as that float where\n"
            "six decimals do not. Products and sums are formed in the extended format; a\n"
            "running sum is rounded to float after every term.\n";
    // Run even for a followed weight, whose text leaves this section out, because the activations
    // it records are compared below.
    const std::string forward = steps.forward_pass();
    // Input nodes have no error term, so for one of them the section would consist of bare example
    // headings.
    const bool input_node = request.node >= 0 && is_input(request.node);
    const std::string errors =
        request.weight_from >= 0 || input_node ? std::string() : steps.error_terms();
    // Has to come before alterweight(), which overwrites both the weights and the previous changes
    // this section starts from.
    const std::string updates = steps.weight_updates();
    const std::string error_lines = steps.error_sum();
    text += request.weight_from >= 0 ? std::string() : forward;
    text += errors + updates + error_lines;

    // The same cycle by the engine's batch functions: what it stores must be
    // what was traced.
    alterweight();
    // Asked for after the weights have moved, but with no forward pass called in between: it has
    // to equal the sum traced from the outputs of the old weights.
    error = calc_error();
    const std::string differing = disagreement(traced, error);
    if (!differing.empty()) {
        why = "the trace of " + differing + " differs from the engine's cycle";
        return false;
    }
    // Completion is tested before the cycle count, so a last cycle that gets below the limit
    // counts as learnt. A NaN error is not below it and takes one of the other branches. The
    // messages spell the limit out as 0.2, so they have to be kept in step with stopping_error.
    if (error < stopping_error) {
        text += "E is below 0.2: kerno's training completes at this cycle.\n";
    } else if (request.cycle == num_of_learn_cycles) {
        text += "E is not below 0.2 after the last cycle: kerno stops here, not learnt.\n";
    } else {
        text += "E is not below 0.2: training goes on to cycle " +
                std::to_string(request.cycle + 1) + ".\n";
    }
    return true;
}

} // namespace kerno::tool
