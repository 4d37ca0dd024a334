// The pair certified cycle: the scalar certified cycle's design and
// certificates with two double lanes per operation (pair_certificate.h).
// The forward sums (lanes = upper nodes) and both gradient blocks run in
// pairs, the forward sums skipping a zero activation; the input-to-hidden
// sums take hidden nodes as lanes, skipping a zero input, where many inputs
// are 0, else input nodes. The sigmoid, the error and the update are the
// certified steps every cycle shares (certified_setup.h). A
// row of steps is tested as a whole; a refused row is taken again one step at
// a time, and a refused step by the engine's own arithmetic (rounding_steps.h,
// through exact_steps for a gradient term). No fused multiply-add: the
// compiler makes none (-ffp-contract=off), and WebAssembly has none.
#include "exact/pair_cycle.h"

#include "engine/apart.h"
#include "engine/backprop.h"
#include "engine/network_state.h"
#include "engine/rounding_steps.h"
#include "engine/training_loop.h"
#include "exact/certified_setup.h"
#include "exact/exact_steps.h"
#include "exact/pair_certificate.h"

#if defined(KERNO_PAIR_LANES)

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kerno {

namespace {

using namespace pair_certificate;
using certified::shape;

constexpr int lanes = 2;
// Running sums held at once: five pairs, ten nodes (a layer of more is taken
// in parts of ten). Under V8, with the general step alone, three pairs ran
// the heaviest network 20% faster than five, which spilled; with most steps
// on the bits, which need fewer registers, five ran its whole 10000-cycle
// run 7% faster than three, and the benchmark's cycles 20%.
constexpr int most_pairs = 5;
constexpr int part = lanes * most_pairs;

int smaller(int a, int b) {
    return a < b ? a : b;
}

// Where pair v of a row starts, as an array offset.
std::ptrdiff_t lane_offset(int v) {
    return std::ptrdiff_t{lanes} * v;
}

int pairs_for(int count) {
    return (count + lanes - 1) / lanes;
}

// Calls body(std::integral_constant<int, NP>) with NP = count, 1..5, so that
// the loops over a part's pairs are unrolled and its sums kept in registers.
// Each body calls its kernel apart (apart.h): V8 then compiles only the
// kernels a network calls, each soon, rather than one large gradient pass.
template <int NP = 1, typename Body> void with_pairs(int count, Body body) {
    if constexpr (NP < most_pairs) {
        if (count > NP) {
            with_pairs<NP + 1>(count, body);
            return;
        }
    }
    body(std::integral_constant<int, NP>{});
}

// A lane of a sum as the float it holds.
float lane_float(doubles sum, int lane) {
    return static_cast<float>(sum[lane]);
}

// ============================================================ forward pass
//
// Lanes are upper nodes; each lane's running sum takes the lower nodes in
// ascending order, y = a w + sum as in the scalar cycle (a w exact in double,
// one rounding), certified by net_input_step_refused (kept through the row:
// net_input_step), rounded by float_held.

struct forward_work {
    // [lower index][upper index from 0], 0 past the last node up to an even count
    double weights[node_slots][node_slots + 2];
};
forward_work forward;

template <int NP>
void part_net_inputs(const float *below_row, int first_below, int count_below, int first_node,
                     int first, int count, float *net, fallback_tally &tally) {
    doubles sums[NP] = {};
    net_input_tests tests;
    for (int j = 0; j < count_below; ++j) {
        const float a = below_row[first_below + j];
        // A zero activation's terms are zeros, which leave every sum as it
        // is but a -0 (-0 + +0 is +0). The sums start at +0, and in a row
        // whose every step passes none is ever -0 (only an exact step on a
        // tiny sum can make one); a refused row is taken again below with
        // nothing skipped.
        if (a == 0.0f) {
            continue;
        }
        const doubles activation = splat(static_cast<double>(a));
        const words check = certified::power_of_two_or_zero(a) ? words{} : ~words{};
        for (int v = 0; v < NP; ++v) {
            const doubles y = activation * load(&forward.weights[j][first + lanes * v]) + sums[v];
            net_input_step(y, check, tests);
            sums[v] = float_held(y);
        }
    }
    if (any_refused(net_input_refusals(tests))) {
        // Again step by step, each refused lane by the engine's step.
        for (doubles &sum : sums) {
            sum = doubles{};
        }
        for (int j = 0; j < count_below; ++j) {
            const float a = below_row[first_below + j];
            const doubles activation = splat(static_cast<double>(a));
            const words check = certified::power_of_two_or_zero(a) ? words{} : ~words{};
            for (int v = 0; v < NP; ++v) {
                const doubles y =
                    activation * load(&forward.weights[j][first + lanes * v]) + sums[v];
                const words step_refusals = net_input_step_refused(y, check);
                const doubles rounded = float_held(y);
                for (int l = 0; l < lanes; ++l) {
                    const int n = first + lanes * v + l;
                    if (n < count && refused(step_refusals, l)) {
                        const float weight = w[first_below + j][first_node + n];
                        sums[v][l] = static_cast<double>(
                            steps::add_net_input_term(lane_float(sums[v], l), weight, a));
                        ++tally.net_input_steps;
                    } else {
                        sums[v][l] = rounded[l];
                    }
                }
            }
        }
    }
    for (int v = 0; v < NP; ++v) {
        for (int l = 0; l < lanes; ++l) {
            net[lanes * v + l] = lane_float(sums[v], l);
        }
    }
}

void layer_activations(const float (*below)[node_slots], int first_below, int count_below,
                       int first_node, int count, int examples, float (*activations)[node_slots],
                       fallback_tally &tally) {
    const int padded = lanes * pairs_for(count);
    for (int j = 0; j < count_below; ++j) {
        for (int n = 0; n < padded; ++n) {
            forward.weights[j][n] =
                n < count ? static_cast<double>(w[first_below + j][first_node + n]) : 0.0;
        }
    }
    for (int e = 1; e <= examples; ++e) {
        float net[node_slots + 2];
        for (int first = 0; first < count; first += part) {
            with_pairs(pairs_for(smaller(part, count - first)), [&](auto np) {
                apart(&part_net_inputs<np.value>)(below[e], first_below, count_below, first_node,
                                                  first, count, net + first, tally);
            });
        }
        for (int n = 0; n < count; ++n) {
            activations[e][first_node + n] = certified::sigmoid(net[n], tally);
        }
    }
}

// ================================================= running sums of terms
//
// NP pairs of running sums take a row of steps: term(k, v), the term of step
// k for pair v, is a product p x of two factors in double. A row's steps are
// tested together; a refused row is taken again from its start one step at
// a time, and a refused step by exact(lane index, step, float sum) for each
// real lane (the first `count`).

// Steps 0..row_length-1 one at a time from the sums at the row's start: a
// step that passes is the pair's, a refused one exact(...) for each real
// lane. Rare, and kept out of the hot loop, whose sums stay in registers.
template <int NP, typename Term, typename Exact>
[[gnu::noinline]] void row_step_by_step(doubles (&sums)[NP], int row_length, int count,
                                        Term term, Exact exact, fallback_tally &tally) {
    for (int k = 0; k < row_length; ++k) {
        for (int v = 0; v < NP; ++v) {
            const doubles t = term(k, v);
            const doubles y = t + sums[v];
            const words step_refusals = gradient_step_refused(t, y);
            const doubles rounded = float_held_no_tie(y);
            if (!any_refused(step_refusals)) {
                sums[v] = rounded;
                continue;
            }
            for (int l = 0; l < lanes; ++l) {
                const int m = lanes * v + l;
                if (m < count && refused(step_refusals, l)) {
                    sums[v][l] = static_cast<double>(exact(m, k, lane_float(sums[v], l)));
                    ++tally.gradient_steps;
                } else {
                    sums[v][l] = rounded[l];
                }
            }
        }
    }
}

// One row from `sums`, every step on the bits (pair_certificate.h:
// step_on_bits), with its range test unless on_bits: every nonzero term of
// the example is at least 2^-116 (the gradient factors' terms_on_bits). Decided for the whole row, so that the hot
// loop has no branch and needs no more registers than the step itself.
template <int NP, typename Term, typename Exact>
void row_of_steps(doubles (&sums)[NP], int row_length, int count, bool on_bits, Term term,
                  Exact exact, fallback_tally &tally) {
    doubles start[NP];
    for (int v = 0; v < NP; ++v) {
        start[v] = sums[v];
    }
    steps_on_bits tests;
    const auto take_steps = [&](auto in_range) {
        for (int k = 0; k < row_length; ++k) {
            for (int v = 0; v < NP; ++v) {
                sums[v] = step_on_bits<in_range.value>(term(k, v), sums[v], tests);
            }
        }
    };
    if (on_bits) {
        take_steps(std::false_type{});
    } else {
        take_steps(std::true_type{});
    }
    const words refusals = refusals_on_bits(tests);
    if (any_refused(refusals)) {
        row_step_by_step(start, row_length, count, term, exact, tally);
        for (int v = 0; v < NP; ++v) {
            sums[v] = start[v];
        }
    }
}

// ======================================================== gradient sums

const certified::gradient_factors &factors = certified::factors;
float gradient_sums[node_slots][node_slots]; // indexed like w

// The first `count` lanes of the sums as floats, to where(lane index). Each
// lane is named by constants, so that the sums stay in registers.
template <int NP, typename Where> void store_sums(const doubles (&sums)[NP], int count, Where where) {
    for (int v = 0; v < NP; ++v) {
        for (int l = 0; l < lanes; ++l) {
            if (lanes * v + l < count) {
                where(lanes * v + l) = lane_float(sums[v], l);
            }
        }
    }
}

// ------------------------------------- input-to-hidden, lanes = hidden nodes
//
// Each sum takes its terms (t - o) o (1 - o) w h (1 - h) i with examples
// ascending, then output nodes, the prefix formed as in the scalar cycle. A
// row is one example's terms of one input (all output nodes) for a part of
// the hidden nodes; the prefixes are loads that every input shares, the
// input a broadcast. An input that is exactly 0 is skipped: with finite
// factors its terms are zeros, which leave a sum unchanged unless the sum is
// -0 (a tiny negative term rounded to it), because -0 + +0 is +0; then the
// input is taken after all. Padding lanes hold +0, never -0.

// Whether some lane of the sums is -0.
template <int NP> bool holds_negative_zero(const doubles (&sums)[NP]) {
    words found = {};
    for (int v = 0; v < NP; ++v) {
        found |= as_words(bits_of(sums[v]) == (std::uint64_t{1} << 63));
    }
    return any_refused(found);
}

struct by_hidden_work {
    double sums[node_slots][node_slots + 2];   // [input index][hidden index]
    double prefix[node_slots][node_slots + 2]; // one example's, [output index][hidden index]
};
by_hidden_work by_hidden;

template <int NP>
void input_rows(const shape &s, int j, int first, int count, fallback_tally &tally) {
    for (int m = 0; m < s.inputs; ++m) {
        double *row_sums = &by_hidden.sums[m][first];
        doubles sums[NP];
        for (int v = 0; v < NP; ++v) {
            sums[v] = load(row_sums + lane_offset(v));
        }
        const double x = factors.inputs[j][m];
        if (x == 0.0 && !holds_negative_zero(sums)) {
            continue;
        }
        const doubles shared_x = splat(x);
        row_of_steps<NP>(
            sums, s.outputs, count, factors.terms_on_bits[j],
            [&](int k, int v) { return load(&by_hidden.prefix[k][first + lanes * v]) * shared_x; },
            [&](int lane, int k, float sum) {
                return exact_steps::add_input_to_hidden_term(
                    sum, j, s.first_output + k, s.first_hidden + first + lane, s.first_input + m);
            },
            tally);
        for (int v = 0; v < NP; ++v) {
            std::memcpy(row_sums + lane_offset(v), &sums[v], sizeof sums[v]);
        }
    }
}

void input_to_hidden_by_hidden_nodes(const shape &s, fallback_tally &tally) {
    const int padded = lanes * pairs_for(s.hidden);
    for (int m = 0; m < s.inputs; ++m) {
        for (int n = 0; n < padded; ++n) {
            by_hidden.sums[m][n] = 0.0;
        }
    }
    for (int j = 1; j <= s.examples; ++j) {
        // (t - o) o (1 - o) w, then times h (1 - h), in pairs; the factors'
        // rows hold zeros past the last hidden node, so the padding lanes'
        // prefixes are zeros (of either sign), whose terms leave +0 sums +0.
        for (int k = 0; k < s.outputs; ++k) {
            const doubles error_term = splat(factors.error_term[j][k]);
            for (int v = 0; v < padded / lanes; ++v) {
                const doubles p = error_term * load(factors.to_output[k] + lane_offset(v)) *
                                  load(factors.hidden_slope[j] + lane_offset(v));
                std::memcpy(by_hidden.prefix[k] + lane_offset(v), &p, sizeof p);
            }
        }
        for (int first = 0; first < s.hidden; first += part) {
            const int count = smaller(part, s.hidden - first);
            with_pairs(pairs_for(count), [&](auto np) {
                apart(&input_rows<np.value>)(s, j, first, count, tally);
            });
        }
    }
    for (int m = 0; m < s.inputs; ++m) {
        for (int n = 0; n < s.hidden; ++n) {
            gradient_sums[s.first_input + m][s.first_hidden + n] =
                static_cast<float>(by_hidden.sums[m][n]);
        }
    }
}

// ------------------------------------- input-to-hidden, lanes = input nodes
//
// For each hidden node: the sums of every input node (lanes), kept in
// registers through all examples, a row being one example's terms (all
// output nodes) with the prefix a broadcast and the inputs a load. No input
// is skipped. Where few inputs are 0 this runs faster natively than the rows
// by hidden nodes, which load and store their sums for every row.

double prefix_by_example[example_rows][node_slots]; // one hidden node's, [example][output index]

// The sums of one hidden node's inputs first..first + count - 1.
template <int NP>
void input_sums_by_example(const shape &s, int n, int first, int count, fallback_tally &tally) {
    doubles sums[NP] = {};
    for (int j = 1; j <= s.examples; ++j) {
        row_of_steps<NP>(
            sums, s.outputs, count, factors.terms_on_bits[j],
            [&](int k, int v) {
                return splat(prefix_by_example[j][k]) * load(&factors.inputs[j][first + lanes * v]);
            },
            [&](int lane, int k, float sum) {
                return exact_steps::add_input_to_hidden_term(sum, j, s.first_output + k,
                                                             s.first_hidden + n,
                                                             s.first_input + first + lane);
            },
            tally);
    }
    store_sums(sums, count, [&](int m) -> float & {
        return gradient_sums[s.first_input + first + m][s.first_hidden + n];
    });
}

void input_to_hidden_by_input_nodes(const shape &s, fallback_tally &tally) {
    for (int n = 0; n < s.hidden; ++n) {
        for (int j = 1; j <= s.examples; ++j) {
            for (int k = 0; k < s.outputs; ++k) {
                prefix_by_example[j][k] =
                    factors.error_term[j][k] * factors.to_output[k][n] * factors.hidden_slope[j][n];
            }
        }
        for (int first = 0; first < s.inputs; first += part) {
            const int count = smaller(part, s.inputs - first);
            with_pairs(pairs_for(count), [&](auto np) {
                apart(&input_sums_by_example<np.value>)(s, n, first, count, tally);
            });
        }
    }
}

// Rows by hidden nodes where at least a quarter of the inputs are 0, as
// in binary patterns (the heaviest binary network under node: about 30%
// less time per cycle; natively about 28% less); else by input nodes (the
// heaviest real-valued network natively: about 9% less than by hidden
// nodes; under node about 10% more).
void input_to_hidden(const shape &s, fallback_tally &tally) {
    int zeros = 0;
    for (int j = 1; j <= s.examples; ++j) {
        for (int m = 0; m < s.inputs; ++m) {
            zeros += factors.inputs[j][m] == 0.0 ? 1 : 0;
        }
    }
    if (4 * zeros >= s.examples * s.inputs) {
        input_to_hidden_by_hidden_nodes(s, tally);
    } else {
        input_to_hidden_by_input_nodes(s, tally);
    }
}

// -------------------------------------- hidden-to-output, lanes = hidden nodes
//
// For each output node: the sums of every hidden node (lanes), examples
// ascending, each term o (1 - o) (t - o) h, the factor a broadcast and h a
// load. A row is a block of examples.

// The sums of one output node's hidden nodes first..first + count - 1, in
// rows of four examples.
template <int NP>
void output_sums(const shape &s, int k, int first, int count, fallback_tally &tally) {
    constexpr int block = 4;
    doubles sums[NP] = {};
    for (int j0 = 1; j0 <= s.examples; j0 += block) {
        row_of_steps<NP>(
            sums, smaller(block, s.examples - j0 + 1), count, false,
            [&](int step, int v) {
                return splat(factors.output_factor[j0 + step][k]) *
                       load(&factors.hidden[j0 + step][first + lanes * v]);
            },
            [&](int lane, int step, float sum) {
                return exact_steps::add_hidden_to_output_term(sum, j0 + step, s.first_output + k,
                                                              s.first_hidden + first + lane);
            },
            tally);
    }
    store_sums(sums, count, [&](int m) -> float & {
        return gradient_sums[s.first_hidden + first + m][s.first_output + k];
    });
}

void hidden_to_output(const shape &s, fallback_tally &tally) {
    for (int k = 0; k < s.outputs; ++k) {
        for (int first = 0; first < s.hidden; first += part) {
            const int count = smaller(part, s.hidden - first);
            with_pairs(pairs_for(count), [&](auto np) {
                apart(&output_sums<np.value>)(s, k, first, count, tally);
            });
        }
    }
}

// ================================================================ the cycle

void forward_pass(const shape &s, fallback_tally &counts) {
    layer_activations(i, s.first_input, s.inputs, s.first_hidden, s.hidden, s.examples, h,
                      counts);
    layer_activations(h, s.first_hidden, s.hidden, s.first_output, s.outputs, s.examples, o,
                      counts);
}

void gradient_sums_of(const shape &s, fallback_tally &counts) {
    input_to_hidden(s, counts);
    hidden_to_output(s, counts);
}

} // namespace

bool pair_cycle_supported() {
    return true;
}

float pair_learning_cycle(fallback_tally *tally) {
    return certified::run_cycle(tally, {forward_pass, gradient_sums_of, gradient_sums});
}

} // namespace kerno

#else

namespace kerno {

// No vector of two doubles in this build (WebAssembly without SIMD): the
// engine's cycle, counted as one left to the engine.
bool pair_cycle_supported() {
    return false;
}

float pair_learning_cycle(fallback_tally *tally) {
    if (tally != nullptr) {
        ++tally->engine_cycles;
    }
    return engine_learning_cycle();
}

} // namespace kerno

#endif
