// The vector learning cycle: forward pass, sigmoid and both gradient blocks in
// four double lanes, each float rounding certified (vector_certificate.h);
// what a certificate refuses is redone by the engine's own rounding steps
// (rounding_steps.h, through exact_steps for a gradient term), and the update
// and the error are the engine's: every value stored, a NaN included, is the
// engine's to the bit. Only the functions that work on lanes carry the
// AVX2 and FMA target (KERNO_VECTOR_TARGET); the unit itself is compiled for
// the base instruction set, so that the inline functions it shares with the
// rest of the program are compiled as they are everywhere else. The lane
// functions live in kerno::vector_lanes, the one place (with
// kerno::certificate and the two entry points below) where a test of the
// built program admits AVX instructions.
#include "exact/vector_cycle.h"

#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/backprop.h"
#include "engine/rounding_steps.h"
#include "exact/certified_setup.h"
#include "exact/exact_steps.h"
#include "engine/forward_pass.h"
#include "engine/network_state.h"
#include "exact/vector_certificate.h"
#include "engine/training_loop.h"

namespace kerno {

namespace vector_lanes {
namespace {

using namespace certificate;
using certified::power_of_two_or_zero;
using certified::shape;

constexpr int lanes = 4;
constexpr int most_vectors = 7; // a layer has at most 28 nodes
constexpr int padded = lanes * most_vectors;

int smaller(int a, int b) {
    return a < b ? a : b;
}

// The mask of the first `count` lanes of a vector (none below 1, all four
// from 4 up).
int first_lanes(int count) {
    return count <= 0 ? 0 : (1 << smaller(lanes, count)) - 1;
}

// Where vector v of a row starts, as an array offset.
std::ptrdiff_t lane_offset(int v) {
    return std::ptrdiff_t{lanes} * v;
}

int vectors_for(int count) {
    return (count + lanes - 1) / lanes;
}

// Calls body(std::integral_constant<int, NV>) with NV = count, 1..7, so that
// the loops over a layer's vectors are unrolled.
template <int NV = 1, typename Body> void with_vectors(int count, Body body) {
    if constexpr (NV < most_vectors) {
        if (count > NV) {
            with_vectors<NV + 1>(count, body);
            return;
        }
    }
    body(std::integral_constant<int, NV>{});
}

// ============================================================ forward pass
//
// Lanes are the nodes of the upper layer; each lane's running sum takes the
// lower nodes in ascending order, as the engine's does. y = fma(a, w, sum):
// the product of two floats is exact in double, so y = RN53(x) of the exact
// x = a w + sum, where the engine has RN64(x). Both round to the float of x
// unless RN53(x) is a float midpoint (a value with 25 bits, which RN64 would
// also have reached): so only an exact midpoint is flagged (window 0), and
// not even that when a is 0 or a power of two. Then a w has 24 bits; a sum
// of two 24-bit values that is inexact in double lies within 2^-29 of its
// larger part, far from any midpoint, and an exact one that is a midpoint
// is rounded to even by the split, as by the engine. Range: the cycle's
// bound keeps every |sum| below 2^125; values below 2^-126 are flagged.

struct alignas(32) layer_work {
    double weights[node_slots][padded]; // [lower index][upper lane], 0 past the last node
    float net_inputs[example_rows][padded];
};
layer_work layer;

// The midpoint check of a forward step whose activation is a (in every lane):
// waived where a is 0 or a power of two, normal or subnormal as a float, which
// is where its double has no fraction bits; made in the lanes, without a
// branch.
KERNO_VECTOR_TARGET __m256i midpoint_check_of(__m256d a) {
    const __m256i fraction = _mm256_slli_epi64(_mm256_castpd_si256(a), 12);
    const __m256i waived = _mm256_cmpeq_epi64(fraction, _mm256_setzero_si256());
    return _mm256_or_si256(_mm256_set1_epi64x(check_midpoints),
                           _mm256_and_si256(waived, _mm256_set1_epi64x(waive_midpoints)));
}

// One example's net inputs again, each step certified on its own; a refused
// step is taken by the engine's arithmetic for each real lane of its vector.
template <int NV>
KERNO_VECTOR_TARGET void net_inputs_step_by_step(const float *below_row, int first_below, int count_below,
                             int first_node, int count, float *net, fallback_tally &tally) {
    const midpoint_window exact_midpoint(0);
    for (int v = 0; v < NV; ++v) {
        __m256d sum = _mm256_setzero_pd();
        for (int j = 0; j < count_below; ++j) {
            const float a = below_row[first_below + j];
            const __m256d activation = _mm256_set1_pd(static_cast<double>(a));
            const __m256d y = _mm256_fmadd_pd(
                activation, _mm256_load_pd(&layer.weights[j][lane_offset(v)]), sum);
            const __m256i check = midpoint_check_of(activation);
            if (midpoint_test_passed(fold_midpoint_test(fresh_test(), y, exact_midpoint, check),
                                     exact_midpoint)) {
                sum = round_to_float(y);
                continue;
            }
            alignas(32) double lane_sums[lanes];
            _mm256_store_pd(lane_sums, sum);
            for (int l = 0; l < smaller(lanes, count - lanes * v); ++l) {
                const float weight = w[first_below + j][first_node + lanes * v + l];
                lane_sums[l] = static_cast<double>(
                    steps::add_net_input_term(static_cast<float>(lane_sums[l]), weight, a));
                ++tally.net_input_steps;
            }
            sum = _mm256_load_pd(lane_sums);
        }
        _mm_storeu_ps(&net[lane_offset(v)], _mm256_cvtpd_ps(sum));
    }
}

// Net inputs of NE examples from `first`, lanes = upper nodes, into
// layer.net_inputs. One test for all NE examples: a refusal (once in a few
// hundred cycles) takes all of them again step by step.
template <int NV, int NE>
KERNO_VECTOR_TARGET void example_net_inputs(const float (*below)[node_slots], int first_below, int count_below,
                        int first_node, int count, int first, fallback_tally &tally) {
    const midpoint_window exact_midpoint(0);
    __m256d sums[NE][NV];
    __m256i test = fresh_test();
    for (int e = 0; e < NE; ++e) {
        for (int v = 0; v < NV; ++v) {
            sums[e][v] = _mm256_setzero_pd();
        }
    }
    for (int j = 0; j < count_below; ++j) {
        __m256d activation[NE];
        __m256i check[NE];
        for (int e = 0; e < NE; ++e) {
            activation[e] = _mm256_set1_pd(static_cast<double>(below[first + e][first_below + j]));
            check[e] = midpoint_check_of(activation[e]);
        }
        for (int v = 0; v < NV; ++v) {
            const __m256d weight = _mm256_load_pd(&layer.weights[j][lane_offset(v)]);
            for (int e = 0; e < NE; ++e) {
                const __m256d y = _mm256_fmadd_pd(activation[e], weight, sums[e][v]);
                test = fold_midpoint_test(test, y, exact_midpoint, check[e]);
                sums[e][v] = round_to_float(y);
            }
        }
    }
    const bool passed = midpoint_test_passed(test, exact_midpoint);
    for (int e = 0; e < NE; ++e) {
        float *net = layer.net_inputs[first + e];
        if (passed) {
            for (int v = 0; v < NV; ++v) {
                _mm_storeu_ps(&net[lane_offset(v)], _mm256_cvtpd_ps(sums[e][v]));
            }
            continue;
        }
        net_inputs_step_by_step<NV>(below[first + e], first_below, count_below, first_node, count,
                                    net, tally);
    }
}

// Activations of one layer's nodes for every example: net inputs in lanes,
// then the certified sigmoid, then the refused lanes by the exact one.
template <int NV>
KERNO_VECTOR_TARGET void layer_activations(const float (*below)[node_slots], int first_below, int count_below,
                       int first_node, int count, int examples, float (*activations)[node_slots],
                       fallback_tally &tally) {
    for (int j = 0; j < count_below; ++j) {
        for (int n = 0; n < lanes * NV; ++n) {
            layer.weights[j][n] =
                n < count ? static_cast<double>(w[first_below + j][first_node + n]) : 0.0;
        }
    }
    // Enough to hide the latency of each step, few enough that the sums,
    // the activations and their checks stay in the sixteen registers.
    constexpr int together = NV == 1 ? 4 : NV == 2 ? 3 : 2;
    int e = 1;
    for (; e + together - 1 <= examples; e += together) {
        example_net_inputs<NV, together>(below, first_below, count_below, first_node, count, e,
                                         tally);
    }
    for (; e <= examples; ++e) {
        example_net_inputs<NV, 1>(below, first_below, count_below, first_node, count, e, tally);
    }
    for (e = 1; e <= examples; ++e) {
        alignas(16) float out[padded];
        for (int v = 0; v < NV; ++v) {
            int certified = 0;
            const __m256d net = _mm256_cvtps_pd(_mm_loadu_ps(&layer.net_inputs[e][lane_offset(v)]));
            _mm_store_ps(&out[lane_offset(v)], sigmoid_lanes(net, &certified));
            if (certified == 0xF) {
                continue;
            }
            for (int l = 0; l < lanes && lanes * v + l < count; ++l) {
                if ((certified >> l & 1) == 0) {
                    ++tally.sigmoids;
                    out[lane_offset(v) + l] =
                        steps::sigmoid(layer.net_inputs[e][lane_offset(v) + l]);
                }
            }
        }
        std::memcpy(&activations[e][first_node], out, sizeof(float) * static_cast<unsigned>(count));
    }
}

KERNO_VECTOR_TARGET void forward_pass(const shape &s, fallback_tally &tally) {
    with_vectors(vectors_for(s.hidden), [&](auto nv) {
        layer_activations<nv.value>(i, s.first_input, s.inputs, s.first_hidden, s.hidden,
                                    s.examples, h, tally);
    });
    with_vectors(vectors_for(s.outputs), [&](auto nv) {
        layer_activations<nv.value>(h, s.first_hidden, s.hidden, s.first_output, s.outputs,
                                    s.examples, o, tally);
    });
}

// ======================================================== gradient factors
//
// The shared ones (certified_setup.h: fill_gradient_factors), read in lanes:
// each row is padded with zeros to the end of its last vector. The sums,
// indexed like w, are this cycle's.

const certified::gradient_factors &work = certified::factors;
float gradient_sums[node_slots][node_slots];

// ================================================= running sums of terms
//
// Every gradient is a running sum of terms, rounded to float after each. A
// vector holds four such sums; a row is a run of steps between two checks.
// The certificate is checked once per row; a refused row is taken again step
// by step from the sums at its start, each step certified on its own, and a
// refused step is taken by the engine's arithmetic for its real lanes.

// One step of a row for one vector: the operands p, |p|, x, |x| 2^-10.
struct step_operands {
    __m256d p, p_size, x, x_scaled;
};

// Takes steps 0..step_count-1 of one vector one at a time from `sum`; exact
// (lane, step, float sum) gives the engine's next sum for a refused step, on
// each lane of real_lanes (a mask; the others are padding).
template <typename Operands, typename Exact>
KERNO_VECTOR_TARGET __m256d row_step_by_step(__m256d sum, int step_count, int real_lanes, Operands operands,
                         Exact exact, fallback_tally &tally) {
    const midpoint_window window(sum_window_ulps);
    for (int step = 0; step < step_count; ++step) {
        const step_operands op = operands(step);
        __m256d next = sum;
        step_test test;
        certified_step(next, op.p, op.p_size, op.x, op.x_scaled, test, window);
        if (step_test_passed(test, window)) {
            sum = next;
            continue;
        }
        alignas(32) double lane_sums[lanes];
        _mm256_store_pd(lane_sums, sum);
        for (int l = 0; l < lanes; ++l) {
            if ((real_lanes >> l & 1) == 0) {
                continue;
            }
            lane_sums[l] = static_cast<double>(exact(l, step, static_cast<float>(lane_sums[l])));
            ++tally.gradient_steps;
        }
        sum = _mm256_load_pd(lane_sums);
    }
    return sum;
}

template <bool on_bits>
KERNO_VECTOR_TARGET void step(__m256d &sum, const step_operands &op, step_test &test, const midpoint_window &window) {
    if constexpr (on_bits) {
        certified_step_on_bits(sum, op.p, op.p_size, op.x, op.x_scaled, test, sum_window_ulps);
    } else {
        certified_step(sum, op.p, op.p_size, op.x, op.x_scaled, test, window);
    }
}

// ------------------------------------- input-to-hidden, lanes = hidden nodes
//
// G inputs at a time, NV vectors of hidden nodes each; a row is one example
// (all output nodes). The prefix vectors are loads shared by every input, the
// input is a broadcast, and an input that is exactly 0 is skipped: with
// finite factors its terms are zeros, which leave a sum unchanged unless the
// sum is -0 (then the input is taken after all).
//
// Where the last vector of a row holds one or two hidden nodes (the hidden
// layer has 4n + 1 or 4n + 2), two inputs share it: the low half of one
// vector holds the first input's last nodes, the high half the second's,
// with the prefix's last half in both halves and each input's value in its
// own. Each lane is still one sum with its own terms in the same order: the
// pairing only packs lanes, so that the padding is not stepped
// (docs/design.md, "Where each bound lives").

struct alignas(32) hidden_lane_work {
    double sums[node_slots][padded];   // [input index][hidden lane]
    double prefix[node_slots][padded]; // one example: [output index][hidden lane]
    double prefix_size[node_slots][padded];
};
hidden_lane_work by_hidden;

// The first half of a prefix row's vector v in both halves.
KERNO_VECTOR_TARGET __m256d both_halves(const double (*rows)[padded], int k, int v) {
    return _mm256_broadcast_pd(reinterpret_cast<const __m128d *>(&rows[k][lane_offset(v)]));
}

// The shared vector of two inputs' sums at v as by_hidden holds them: lanes 0
// and 1 are group[0]'s, 2 and 3 group[1]'s.
KERNO_VECTOR_TARGET __m256d shared_sums(const int *group, int v) {
    return _mm256_set_m128d(_mm_load_pd(&by_hidden.sums[group[1]][lane_offset(v)]),
                            _mm_load_pd(&by_hidden.sums[group[0]][lane_offset(v)]));
}

// G inputs, group[0..G-1]. With share_last (G = 2) their last vectors are
// one, as above; else each input has NV vectors of its own.
template <int NV, int G, bool share_last, bool on_bits>
KERNO_VECTOR_TARGET void hidden_lane_group(const shape &s, const int *group, int j, fallback_tally &tally) {
    static_assert(!share_last || G == 2, "a shared vector holds the last nodes of two inputs");
    constexpr int own = share_last ? NV - 1 : NV; // vectors an input has alone
    const midpoint_window window(sum_window_ulps);
    __m256d sums[G][own], x[G], x_scaled[G];
    for (int g = 0; g < G; ++g) {
        x[g] = _mm256_set1_pd(work.inputs[j][group[g]]);
        x_scaled[g] = _mm256_set1_pd(work.inputs_scaled[j][group[g]]);
        for (int v = 0; v < own; ++v) {
            sums[g][v] = _mm256_load_pd(&by_hidden.sums[group[g]][lane_offset(v)]);
        }
    }
    __m256d shared = _mm256_setzero_pd(), shared_x = shared, shared_x_scaled = shared;
    if constexpr (share_last) {
        shared = shared_sums(group, own);
        shared_x = _mm256_blend_pd(x[0], x[1], 0b1100);
        shared_x_scaled = _mm256_blend_pd(x_scaled[0], x_scaled[1], 0b1100);
    }
    step_test test;
    for (int k = 0; k < s.outputs; ++k) {
        for (int v = 0; v < own; ++v) {
            const __m256d p = _mm256_load_pd(&by_hidden.prefix[k][lane_offset(v)]);
            const __m256d pa = _mm256_load_pd(&by_hidden.prefix_size[k][lane_offset(v)]);
            for (int g = 0; g < G; ++g) {
                step<on_bits>(sums[g][v], {p, pa, x[g], x_scaled[g]}, test, window);
            }
        }
        if constexpr (share_last) {
            step<on_bits>(shared,
                          {both_halves(by_hidden.prefix, k, own),
                           both_halves(by_hidden.prefix_size, k, own), shared_x, shared_x_scaled},
                          test, window);
        }
    }
    if (!step_test_passed(test, window)) {
        // The row again from the sums at its start, still in by_hidden.sums.
        for (int g = 0; g < G; ++g) {
            const int m = group[g];
            for (int v = 0; v < own; ++v) {
                sums[g][v] = row_step_by_step(
                    _mm256_load_pd(&by_hidden.sums[m][lane_offset(v)]), s.outputs,
                    first_lanes(s.hidden - lanes * v),
                    [&](int k) KERNO_VECTOR_TARGET {
                        return step_operands{
                            _mm256_load_pd(&by_hidden.prefix[k][lane_offset(v)]),
                            _mm256_load_pd(&by_hidden.prefix_size[k][lane_offset(v)]), x[g],
                            x_scaled[g]};
                    },
                    [&](int l, int k, float sum) {
                        return exact_steps::add_input_to_hidden_term(sum, j, s.first_output + k,
                                                                     s.first_hidden + lanes * v + l,
                                                                     s.first_input + m);
                    },
                    tally);
            }
        }
        if constexpr (share_last) {
            const int half = first_lanes(s.hidden - lanes * own);
            shared = row_step_by_step(
                shared_sums(group, own), s.outputs, half | half << 2,
                [&](int k) KERNO_VECTOR_TARGET {
                    return step_operands{both_halves(by_hidden.prefix, k, own),
                                         both_halves(by_hidden.prefix_size, k, own), shared_x,
                                         shared_x_scaled};
                },
                [&](int l, int k, float sum) {
                    return exact_steps::add_input_to_hidden_term(
                        sum, j, s.first_output + k, s.first_hidden + lanes * own + l % 2,
                        s.first_input + group[l / 2]);
                },
                tally);
        }
    }
    for (int g = 0; g < G; ++g) {
        for (int v = 0; v < own; ++v) {
            _mm256_store_pd(&by_hidden.sums[group[g]][lane_offset(v)], sums[g][v]);
        }
    }
    if constexpr (share_last) {
        _mm_store_pd(&by_hidden.sums[group[0]][lane_offset(own)], _mm256_castpd256_pd128(shared));
        _mm_store_pd(&by_hidden.sums[group[1]][lane_offset(own)], _mm256_extractf128_pd(shared, 1));
    }
}

template <int NV, bool on_bits>
KERNO_VECTOR_TARGET void hidden_lane_example(const shape &s, const int *nonzero, int count, int j,
                         fallback_tally &tally) {
    int g = 0;
    // Two and three vectors a row: shared last vectors take the padding out
    // (a sixth of the steps with ten hidden nodes) and leave 3 and 5
    // independent sums. Five already keep a few of them on the stack
    // between steps; more vectors a row would keep many more there.
    if constexpr (NV == 2 || NV == 3) {
        if (s.hidden - lanes * (NV - 1) <= 2) {
            for (; g + 2 <= count; g += 2) {
                hidden_lane_group<NV, 2, true, on_bits>(s, nonzero + g, j, tally);
            }
        }
    }
    // Enough independent sums to hide the latency of each step.
    constexpr int inputs_together = NV == 1 ? 3 : NV == 2 ? 2 : 1;
    for (; g + inputs_together <= count; g += inputs_together) {
        hidden_lane_group<NV, inputs_together, false, on_bits>(s, nonzero + g, j, tally);
    }
    for (; g < count; ++g) {
        hidden_lane_group<NV, 1, false, on_bits>(s, nonzero + g, j, tally);
    }
}

// The inputs of example j whose terms count, into `list`; returns how many.
// Those are the nonzero inputs, and a zero one whose sums include a -0 (a
// tiny negative term rounded to it), because -0 + +0 is +0; a zero term
// leaves every other sum as it is. Padding lanes hold +0, never -0. Without
// a branch: every input is written, and the count moves on past those that
// count.
template <int NV> KERNO_VECTOR_TARGET int inputs_that_count(const shape &s, int j, int *list) {
    const __m256i negative_zero = _mm256_set1_epi64x(static_cast<long long>(1ull << 63));
    int count = 0;
    for (int m = 0; m < s.inputs; ++m) {
        __m256i found = _mm256_setzero_si256();
        for (int v = 0; v < NV; ++v) {
            const __m256i sums = _mm256_load_si256(
                reinterpret_cast<const __m256i *>(&by_hidden.sums[m][lane_offset(v)]));
            found = _mm256_or_si256(found, _mm256_cmpeq_epi64(sums, negative_zero));
        }
        const int nonzero = work.inputs[j][m] != 0.0 ? 1 : 0;
        list[count] = m;
        count += nonzero | (_mm256_testz_si256(found, found) ^ 1);
    }
    return count;
}

template <int NV> KERNO_VECTOR_TARGET void input_to_hidden_by_hidden_nodes(const shape &s, fallback_tally &tally) {
    for (int m = 0; m < s.inputs; ++m) {
        for (int n = 0; n < lanes * NV; ++n) {
            by_hidden.sums[m][n] = 0.0;
        }
    }
    for (int j = 1; j <= s.examples; ++j) {
        for (int k = 0; k < s.outputs; ++k) {
            const __m256d e = _mm256_set1_pd(work.error_term[j][k]);
            for (int v = 0; v < NV; ++v) {
                // (error term * w) * h (1 - h): the same product as by inputs.
                const __m256d p = _mm256_mul_pd(
                    _mm256_mul_pd(e, _mm256_load_pd(&work.to_output[k][lane_offset(v)])),
                    _mm256_load_pd(&work.hidden_slope[j][lane_offset(v)]));
                _mm256_store_pd(&by_hidden.prefix[k][lane_offset(v)], p);
                _mm256_store_pd(&by_hidden.prefix_size[k][lane_offset(v)], magnitude(p));
            }
        }
        int nonzero[node_slots];
        const int count = inputs_that_count<NV>(s, j, nonzero);
        if (work.terms_on_bits[j]) {
            hidden_lane_example<NV, true>(s, nonzero, count, j, tally);
        } else {
            hidden_lane_example<NV, false>(s, nonzero, count, j, tally);
        }
    }
    for (int m = 0; m < s.inputs; ++m) {
        for (int n = 0; n < s.hidden; ++n) {
            gradient_sums[s.first_input + m][s.first_hidden + n] =
                static_cast<float>(by_hidden.sums[m][n]);
        }
    }
}

// -------------------------------------- hidden-to-output, lanes = hidden nodes
//
// NN output nodes at a time; the term o (1 - o) (t - o) * h takes the
// factor of the output node as a broadcast and h as a load. A row is a block
// of four examples.

template <int NV, int NN> KERNO_VECTOR_TARGET void output_nodes(const shape &s, int first_node, fallback_tally &tally) {
    constexpr int block = 4;
    const midpoint_window window(sum_window_ulps);
    __m256d sums[NN][NV];
    for (int q = 0; q < NN; ++q) {
        for (int v = 0; v < NV; ++v) {
            sums[q][v] = _mm256_setzero_pd();
        }
    }
    auto operands = [&](int q, int v, int j) KERNO_VECTOR_TARGET {
        const double c = work.output_factor[j][first_node + q];
        return step_operands{_mm256_set1_pd(c), _mm256_set1_pd(std::fabs(c)),
                             _mm256_load_pd(&work.hidden[j][lane_offset(v)]),
                             _mm256_load_pd(&work.hidden_scaled[j][lane_offset(v)])};
    };
    for (int first = 1; first <= s.examples; first += block) {
        const int end = smaller(s.examples + 1, first + block);
        __m256d start[NN][NV];
        std::memcpy(start, sums, sizeof sums);
        step_test test;
        for (int j = first; j < end; ++j) {
            for (int q = 0; q < NN; ++q) {
                for (int v = 0; v < NV; ++v) {
                    step<false>(sums[q][v], operands(q, v, j), test, window);
                }
            }
        }
        if (step_test_passed(test, window)) {
            continue;
        }
        for (int q = 0; q < NN; ++q) {
            for (int v = 0; v < NV; ++v) {
                sums[q][v] = row_step_by_step(
                    start[q][v], end - first, first_lanes(s.hidden - lanes * v),
                    [&](int step_index) KERNO_VECTOR_TARGET { return operands(q, v, first + step_index); },
                    [&](int l, int step_index, float sum) {
                        return exact_steps::add_hidden_to_output_term(
                            sum, first + step_index, s.first_output + first_node + q,
                            s.first_hidden + lanes * v + l);
                    },
                    tally);
            }
        }
    }
    for (int q = 0; q < NN; ++q) {
        alignas(32) double out[padded] = {};
        for (int v = 0; v < NV; ++v) {
            _mm256_store_pd(&out[lane_offset(v)], sums[q][v]);
        }
        for (int m = 0; m < s.hidden; ++m) {
            gradient_sums[s.first_hidden + m][s.first_output + first_node + q] =
                static_cast<float>(out[m]);
        }
    }
}

template <int NV> KERNO_VECTOR_TARGET void hidden_to_output(const shape &s, fallback_tally &tally) {
    int n = 0;
    for (; n + 1 < s.outputs; n += 2) {
        output_nodes<NV, 2>(s, n, tally);
    }
    if (n < s.outputs) {
        output_nodes<NV, 1>(s, n, tally);
    }
}

KERNO_VECTOR_TARGET void gradient_sums_of(const shape &s, fallback_tally &tally) {
    with_vectors(vectors_for(s.hidden), [&](auto nv) {
        input_to_hidden_by_hidden_nodes<nv.value>(s, tally);
        hidden_to_output<nv.value>(s, tally);
    });
}

} // namespace
} // namespace vector_lanes

using namespace vector_lanes;

float vector_learning_cycle(fallback_tally *tally) {
    return certified::run_cycle(tally, {forward_pass, gradient_sums_of, gradient_sums});
}

KERNO_VECTOR_TARGET long vector_sigmoids(const float *net_inputs, float *activations, long count) {
    long refused = 0;
    long n = 0;
    for (; n + lanes <= count; n += lanes) {
        int certified = 0;
        _mm_storeu_ps(activations + n,
                      sigmoid_lanes(_mm256_cvtps_pd(_mm_loadu_ps(net_inputs + n)), &certified));
        for (int l = 0; l < lanes; ++l) {
            if ((certified >> l & 1) == 0) {
                activations[n + l] = steps::sigmoid(net_inputs[n + l]);
                ++refused;
            }
        }
    }
    for (; n < count; ++n) {
        activations[n] = steps::sigmoid(net_inputs[n]);
        ++refused;
    }
    return refused;
}

} // namespace kerno
