// The show text: both weight blocks and every example's activations.
#include "show.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "curve.h"
#include "engine/network_state.h"
#include "pictures.h"

namespace kerno::tool {

namespace {

// The four bounds are inclusive node numbers used directly as indices into w, so a loop over a
// block must run with <= on both sides.
struct block {
    const char *name; // "input to hidden"
    const char *from_layer;
    const char *to_layer;
    int first_from, last_from, first_to, last_to;
};

// Block 0 is input to hidden; any other k gives hidden to output, so callers keep to 0 and 1.
block weight_blocks(int k) {
    return k == 0 ? block{"input to hidden",  "input",
                          "hidden",           first_node_in_input,
                          last_node_in_input, first_node_in_hidden,
                          last_node_in_hidden}
                  : block{"hidden to output",
                          "hidden",
                          "output",
                          first_node_in_hidden,
                          last_node_in_hidden,
                          first_node_in_output,
                          last_node_in_output};
}

// The pattern must take exactly one double, which is why callers print node and example numbers
// with %.0f. Text beyond 31 characters is cut off, not overrun.
std::string cell(const char *pattern, double value) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

} // namespace

// The order here is the column order: show_text walks this list once for the heading and again for
// every row, so the two stay aligned.
std::vector<column_group> activation_groups() {
    std::vector<column_group> groups = {{"hidden", first_node_in_hidden, last_node_in_hidden, h},
                                        {"output", first_node_in_output, last_node_in_output, o}};
    // Targets belong to output nodes and so reuse the output layer's node numbers; only the
    // group's initial, t against o, tells the columns apart.
    if (train == 1) {
        groups.push_back({"target", first_node_in_output, last_node_in_output, t});
    }
    return groups;
}

// Runs no forward pass itself: it prints whatever the engine's global arrays hold, so the
// activations must already be current for the weights.
std::string show_text(const std::string &definition) {
    std::string text =
        definition + ": " + std::to_string(std::max(0, num_of_train_egs)) + " examples\n";
    for (int k = 0; k < 2; ++k) {
        const block b = weight_blocks(k);
        text += "\nweights " + std::string(b.name) + " (rows: " + b.from_layer +
                " nodes, columns: " + b.to_layer + " nodes)\n      ";
        // The six spaces before these numbers match the row label, four digits and two spaces;
        // each number is 8 wide, like the weights beneath it.
        for (int to = b.first_to; to <= b.last_to; ++to) {
            text += cell("%8.0f", to);
        }
        text += "\n";
        for (int from = b.first_from; from <= b.last_from; ++from) {
            text += cell("%4.0f  ", from);
            for (int to = b.first_to; to <= b.last_to; ++to) {
                text += cell("%8.3f", static_cast<double>(w[from][to]));
            }
            text += "\n";
        }
    }
    text += "\nactivations, one row per example";
    text += train == 1 ? " (targets after the outputs)\n" : "\n";
    // Seven letters, the width of the %7.0f that starts each row.
    std::string heading = "example";
    for (const column_group &group : activation_groups()) {
        heading += " |";
        for (int node = group.first; node <= group.last; ++node) {
            char label[16]; // " h    3": the layer's initial, then the node
            // Seven characters for node numbers of up to five digits, matching the " %6.3f" of the
            // values below.
            std::snprintf(label, sizeof label, " %c%5d", group.name[0], node);
            heading += label;
        }
    }
    text += heading + "\n";
    for (int example = 1; example <= num_of_train_egs; ++example) {
        text += cell("%7.0f", example);
        for (const column_group &group : activation_groups()) {
            text += " |";
            for (int node = group.first; node <= group.last; ++node) {
                text += cell(" %6.3f", static_cast<double>(group.values[example][node]));
            }
        }
        text += "\n";
    }
    text += "(columns: h hidden, o output, t target, each with its node number)\n";
    return text;
}

// Default options mean no input grid and a scale taken from the largest weight; the single panel
// gets no caption.
std::string show_svg(const std::string &definition) {
    const picture_heading heading = weights_heading(definition);
    return compose(heading.title, heading.legend, {weights_panel({})}, {});
}

picture_heading weights_heading(const std::string &definition) {
    return {"Inside " + definition, {shading_legend, hover_legend}};
}

picture_heading diagram_heading(const std::string &definition) {
    return {"The network of " + definition,
            {shading_legend,
             "a link per weight: white positive, black negative, its width for its magnitude",
             "a node filled by its activation (an input by its value)"}};
}

// The wording holds only when exactly two inputs vary, the condition plane_inputs tests.
picture_heading surface_heading(const std::string &definition) {
    return {"Decision surface of " + definition,
            {shading_legend,
             "the output over the plane of the two inputs that vary, the others at their "
             "constant values",
             "red circles: the examples, filled by their targets; coloured lines: where a hidden "
             "node's net input is 0"}};
}

// At cycle 0 the error and both flags are ignored. Later, completed takes precedence over stopped:
// cycle 40 with both set ends in "training completed", and with neither the caption ends at the
// error.
std::string snapshot_caption(int cycle, float cycle_error, bool completed, bool stopped) {
    if (cycle == 0) {
        return "cycle 0: the starting weights";
    }
    return "after cycle " + std::to_string(cycle) + ", error " +
           format("%f", static_cast<double>(cycle_error)) +
           (completed ? ": training completed" : stopped ? ": training stopped, not learnt" : "");
}

} // namespace kerno::tool
