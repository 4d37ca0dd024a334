// The held-out report. The squared error of an example is formed as kerno's
// error measure forms it (difference and square in the extended format, the
// running sum rounded to float after every term), so the examples' errors
// add up to what kerno would print for the same patterns.
#include "held_out.h"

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

// The output node with the highest activation (the first of equals).
int winner(int example) {
    int best = first_node_in_output;
    for (int node = first_node_in_output; node <= last_node_in_output; ++node) {
        if (o[example][node] > o[example][best]) {
            best = node;
        }
    }
    return best;
}

} // namespace

std::string held_out_report(const std::string &definition) {
    std::string text = definition + ": " + std::to_string(num_of_train_egs) + " example" +
                       (num_of_train_egs == 1 ? "" : "s") + ", outputs beside targets\n";
    bool one_hot = nodes_in(first_node_in_output, last_node_in_output) > 1;
    for (int example = 1; example <= num_of_train_egs; ++example) {
        one_hot = one_hot && one_hot_class(example) >= 0;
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
        if (one_hot) {
            const int chosen = winner(example);
            const bool correct = chosen == one_hot_class(example);
            right += correct ? 1 : 0;
            text += " | winner " + std::to_string(chosen) + (correct ? " right" : " WRONG");
        }
        text += "\n";
    }
    text += "summed squared error: " + formatted("%f", static_cast<double>(total)) + "\n";
    if (!one_hot || num_of_train_egs <= 0) {
        text += "the targets are not one-hot (one above 0.5, the rest below), so there is no "
                "winner to score\n";
        return text;
    }
    text += "accuracy: " + std::to_string(right) + " of " + std::to_string(num_of_train_egs) +
            " (" + formatted("%.1f", 100.0 * right / num_of_train_egs) + "%)\n";
    text += "confusion (rows: target node, columns: winning node)\n       ";
    for (int node = first_node_in_output; node <= last_node_in_output; ++node) {
        text += formatted("%5.0f", node);
    }
    text += "\n";
    for (int target = first_node_in_output; target <= last_node_in_output; ++target) {
        text += formatted("%7.0f", target);
        for (int chosen = first_node_in_output; chosen <= last_node_in_output; ++chosen) {
            int count = 0;
            for (int example = 1; example <= num_of_train_egs; ++example) {
                count += one_hot_class(example) == target && winner(example) == chosen ? 1 : 0;
            }
            text += formatted("%5.0f", count);
        }
        text += "\n";
    }
    return text;
}

} // namespace kerno::tool
