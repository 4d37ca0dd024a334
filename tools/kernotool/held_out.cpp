// The held-out report. The squared error of an example is formed as kerno's
// error measure forms it (difference and square in the extended format, the
// running sum rounded to float after every term), so the examples' errors
// add up to what kerno would print for the same patterns. An example is
// scored right only on a comparison that a NaN output fails.
#include "held_out.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/network_state.h"

namespace kerno::tool {

namespace {

std::string formatted(const char *pattern, double value) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

float squared_error(int example) {
    float sum = 0.0f;
    for (int node = first_node_in_output; node <= last_node_in_output; ++node) {
        const extended difference =
            static_cast<extended>(o[example][node]) - static_cast<extended>(t[example][node]);
        sum = static_cast<float>(difference * difference + static_cast<extended>(sum));
    }
    return sum;
}

// The node whose target is above 0.5 when every other one is below: the
// example's class. -1 when the targets are not one-hot.
int one_hot_class(int example) {
    int found = -1;
    for (int node = first_node_in_output; node <= last_node_in_output; ++node) {
        if (t[example][node] > 0.5f) {
            if (found >= 0) {
                return -1;
            }
            found = node;
        } else if (!(t[example][node] < 0.5f)) {
            return -1;
        }
    }
    return found;
}

// The output node with the highest activation (the first of equals); -1
// when an output is NaN, which is above nothing and below nothing: such an
// example has no winner and is scored wrong.
int winner(int example) {
    int best = first_node_in_output;
    for (int node = first_node_in_output; node <= last_node_in_output; ++node) {
        if (std::isnan(o[example][node])) {
            return -1;
        }
        if (o[example][node] > o[example][best]) {
            best = node;
        }
    }
    return best;
}

// The side of 0.5 a value is on: 1 above, -1 below, 0 neither (0.5 itself,
// or NaN).
int side(float value) {
    return value > 0.5f ? 1 : value < 0.5f ? -1 : 0;
}

const char *side_name(int which) {
    return which > 0 ? "above" : which < 0 ? "below" : "NaN";
}

// A single output node is scored by the side of 0.5: right when the output
// is on its target's side (every target is on one). The example's verdict:
std::string side_verdict(int example, int node) {
    const int wanted = side(t[example][node]);
    const int got = side(o[example][node]);
    return std::string(" | target ") + side_name(wanted) + " 0.5, output " + side_name(got) +
           (got == wanted ? " right" : " WRONG");
}

// The accuracy and a table of sides, targets against outputs.
std::string single_output_scores(int node) {
    int right = 0;
    int counts[2][3] = {}; // [target below, above][output below, above, NaN]
    for (int example = 1; example <= num_of_train_egs; ++example) {
        const int wanted = side(t[example][node]);
        const int got = side(o[example][node]);
        right += got == wanted ? 1 : 0;
        ++counts[wanted > 0 ? 1 : 0][got > 0 ? 1 : got < 0 ? 0 : 2];
    }
    std::string text = "accuracy: " + std::to_string(right) + " of " +
                       std::to_string(num_of_train_egs) + " (" +
                       formatted("%.1f", 100.0 * right / num_of_train_egs) + "%)\n";
    const bool any_nan = counts[0][2] + counts[1][2] > 0;
    text += "confusion (rows: target, columns: output, by the side of 0.5)\n";
    text += std::string("          below  above") + (any_nan ? "    NaN" : "") + "\n";
    for (int row = 0; row < 2; ++row) {
        text += row == 0 ? "  below" : "  above";
        for (int column = 0; column < (any_nan ? 3 : 2); ++column) {
            text += formatted("%7.0f", counts[row][column]);
        }
        text += "\n";
    }
    return text;
}

} // namespace

std::string held_out_report(const std::string &definition) {
    std::string text = definition + ": " + std::to_string(num_of_train_egs) + " example" +
                       (num_of_train_egs == 1 ? "" : "s") + ", outputs beside targets\n";
    bool one_hot = nodes_in(first_node_in_output, last_node_in_output) > 1;
    bool sided = nodes_in(first_node_in_output, last_node_in_output) == 1;
    for (int example = 1; example <= num_of_train_egs; ++example) {
        one_hot = one_hot && one_hot_class(example) >= 0;
        sided = sided && side(t[example][first_node_in_output]) != 0;
    }
    float total = 0.0f;
    int right = 0;
    for (int example = 1; example <= num_of_train_egs; ++example) {
        text += "example " + std::to_string(example) + ": outputs";
        for (int node = first_node_in_output; node <= last_node_in_output; ++node) {
            text += formatted(" %f", static_cast<double>(o[example][node]));
        }
        text += " | targets";
        for (int node = first_node_in_output; node <= last_node_in_output; ++node) {
            text += formatted(" %g", static_cast<double>(t[example][node]));
        }
        const float example_error = squared_error(example);
        total =
            static_cast<float>(static_cast<extended>(example_error) + static_cast<extended>(total));
        text += " | squared error " + formatted("%f", static_cast<double>(example_error));
        if (sided) {
            text += side_verdict(example, first_node_in_output);
        }
        if (one_hot) {
            const int chosen = winner(example);
            const bool correct = chosen >= 0 && chosen == one_hot_class(example);
            right += correct ? 1 : 0;
            text += " | winner " +
                    (chosen >= 0 ? std::to_string(chosen) : "none (an output is NaN)") +
                    (correct ? " right" : " WRONG");
        }
        text += "\n";
    }
    text += "summed squared error: " + formatted("%f", static_cast<double>(total)) + "\n";
    if (sided && num_of_train_egs > 0) {
        return text + single_output_scores(first_node_in_output);
    }
    if (!one_hot || num_of_train_egs <= 0) {
        text += "the targets are not one-hot (one above 0.5, the rest below), so there is no "
                "winner to score\n";
        return text;
    }
    text += "accuracy: " + std::to_string(right) + " of " + std::to_string(num_of_train_egs) +
            " (" + formatted("%.1f", 100.0 * right / num_of_train_egs) + "%)\n";
    bool any_none = false;
    for (int example = 1; example <= num_of_train_egs; ++example) {
        any_none = any_none || winner(example) < 0;
    }
    text += "confusion (rows: target node, columns: winning node)\n       ";
    for (int node = first_node_in_output; node <= last_node_in_output; ++node) {
        text += formatted("%5.0f", node);
    }
    text += any_none ? " none\n" : "\n";
    for (int target = first_node_in_output; target <= last_node_in_output; ++target) {
        text += formatted("%7.0f", target);
        for (int chosen = first_node_in_output; chosen <= last_node_in_output; ++chosen) {
            int count = 0;
            for (int example = 1; example <= num_of_train_egs; ++example) {
                count += one_hot_class(example) == target && winner(example) == chosen ? 1 : 0;
            }
            text += formatted("%5.0f", count);
        }
        if (any_none) {
            int count = 0;
            for (int example = 1; example <= num_of_train_egs; ++example) {
                count += one_hot_class(example) == target && winner(example) < 0 ? 1 : 0;
            }
            text += formatted("%5.0f", count);
        }
        text += "\n";
    }
    return text;
}

} // namespace kerno::tool
