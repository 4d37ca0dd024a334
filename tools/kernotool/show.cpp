// The show pictures. A Hinton diagram draws each weight as a square whose
// area is proportional to its magnitude (the largest weight of the block
// of both blocks fills its cell), white for positive and black for negative on grey. The
// activation grid shades each cell from white (0) to black (1).
#include "show.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/network_state.h"
#include "svg.h"

namespace kerno::tool {

namespace {

struct block {
    const char *name; // "input to hidden"
    const char *from_layer;
    const char *to_layer;
    int first_from, last_from, first_to, last_to;
};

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

double largest_magnitude(const block &b) {
    double largest = 0;
    for (int from = b.first_from; from <= b.last_from; ++from) {
        for (int to = b.first_to; to <= b.last_to; ++to) {
            if (std::isfinite(w[from][to])) {
                largest = std::max(largest, std::fabs(static_cast<double>(w[from][to])));
            }
        }
    }
    return largest;
}

std::string cell(const char *pattern, double value) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// One column group of the activation grid: a layer of nodes and its values.
struct column_group {
    const char *name;
    int first, last;
    const float (*values)[node_slots];
};

std::vector<column_group> activation_groups() {
    std::vector<column_group> groups = {{"hidden", first_node_in_hidden, last_node_in_hidden, h},
                                        {"output", first_node_in_output, last_node_in_output, o}};
    if (train == 1) {
        groups.push_back({"target", first_node_in_output, last_node_in_output, t});
    }
    return groups;
}

} // namespace

std::string show_text(const std::string &definition) {
    std::string text =
        definition + ": " + std::to_string(std::max(0, num_of_train_egs)) + " examples\n";
    for (int k = 0; k < 2; ++k) {
        const block b = weight_blocks(k);
        text += "\nweights " + std::string(b.name) + " (rows: " + b.from_layer +
                " nodes, columns: " + b.to_layer + " nodes)\n      ";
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
    std::string heading = "example";
    for (const column_group &group : activation_groups()) {
        heading += " |";
        for (int node = group.first; node <= group.last; ++node) {
            char label[16]; // " h    3": the layer's initial, then the node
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

std::string show_svg(const std::string &definition) {
    const double width = 800, margin = 40;
    // The two Hinton diagrams side by side, cells as large as fit (at most 36).
    const block blocks[2] = {weight_blocks(0), weight_blocks(1)};
    int columns = 0, rows = 0;
    for (const block &b : blocks) {
        columns += nodes_in(b.first_to, b.last_to);
        rows = std::max(rows, nodes_in(b.first_from, b.last_from));
    }
    const double hinton_cell = std::min(36.0, (width - 2 * margin - 80) / std::max(1, columns));
    const double hinton_top = 110;
    const double hinton_height = hinton_cell * rows;

    const std::vector<column_group> groups = activation_groups();
    int grid_columns = 0;
    for (const column_group &group : groups) {
        grid_columns += nodes_in(group.first, group.last);
    }
    const double gap = 16;
    const double grid_cell =
        std::min(40.0, (width - 2 * margin - 60 - gap * static_cast<double>(groups.size())) /
                           std::max(1, grid_columns));
    const double grid_top = hinton_top + hinton_height + 90;
    const double grid_height = grid_cell * std::max(0, num_of_train_egs);
    const double height = grid_top + grid_height + 50;

    svg::document picture(800, height, 12);
    picture.add(svg::text(400, 28, 0)
                    .set("text-anchor", "middle")
                    .set("font-size", 17)
                    .holding("Inside " + definition));
    picture.add(svg::text(400, 50, 0)
                    .set("text-anchor", "middle")
                    .holding("weights, a row per node below and a column per node above: square "
                             "area for magnitude, white positive, black negative"));

    // One scale for both blocks, so that their squares compare.
    const double largest = std::max(largest_magnitude(blocks[0]), largest_magnitude(blocks[1]));
    double x = margin + 40;
    for (const block &b : blocks) {
        const int block_columns = nodes_in(b.first_to, b.last_to);
        picture.open(svg::element("g").set("class", "hinton").set("data-block", b.name));
        picture.add(svg::text(x, hinton_top - 36).holding(b.name));
        picture.add(svg::rect(x, hinton_top, hinton_cell * block_columns,
                              hinton_cell * nodes_in(b.first_from, b.last_from))
                        .set("fill", "#909090")
                        .empty());
        for (int to = b.first_to; to <= b.last_to; ++to) {
            picture.add(svg::text(x + hinton_cell * (to - b.first_to + 0.5), hinton_top - 8)
                            .set("text-anchor", "middle")
                            .holding(std::to_string(to)));
        }
        for (int from = b.first_from; from <= b.last_from; ++from) {
            const double row_y = hinton_top + hinton_cell * (from - b.first_from);
            picture.add(svg::text(x - 6, row_y + hinton_cell / 2 + 4)
                            .set("text-anchor", "end")
                            .holding(std::to_string(from)));
            for (int to = b.first_to; to <= b.last_to; ++to) {
                const double weight = static_cast<double>(w[from][to]);
                const double fraction =
                    largest > 0 && std::isfinite(weight) ? std::fabs(weight) / largest : 0;
                const double side = hinton_cell * 0.92 * std::sqrt(fraction);
                const double centre_x = x + hinton_cell * (to - b.first_to + 0.5);
                const double centre_y = row_y + hinton_cell / 2;
                picture.add(svg::rect(centre_x - side / 2, centre_y - side / 2, side, side, 2)
                                .set("fill", weight >= 0 ? "white" : "black")
                                .titled("w[" + std::to_string(from) + "][" + std::to_string(to) +
                                        "] = " + cell("%f", weight)));
            }
        }
        picture.close();
        x += hinton_cell * block_columns + 80;
    }

    picture.add(svg::text(margin, grid_top - 40)
                    .holding(std::string("activations for every example (white 0, black 1)") +
                             (train == 1 ? ", targets beside the outputs" : "")));
    x = margin + 60;
    for (const column_group &group : groups) {
        picture.open(svg::element("g").set("class", "activations").set("data-layer", group.name));
        picture.add(svg::text(x, grid_top - 20).holding(group.name));
        for (int node = group.first; node <= group.last; ++node) {
            const double cell_x = x + grid_cell * (node - group.first);
            picture.add(svg::text(cell_x + grid_cell / 2, grid_top - 4)
                            .set("text-anchor", "middle")
                            .set("font-size", 10)
                            .holding(std::to_string(node)));
            for (int example = 1; example <= num_of_train_egs; ++example) {
                const double value = static_cast<double>(group.values[example][node]);
                const double cell_y = grid_top + grid_cell * (example - 1);
                picture.add(svg::rect(cell_x, cell_y, grid_cell, grid_cell)
                                .set("fill", svg::grey(1 - value))
                                .set("stroke", "#c0c0c0")
                                .titled("example " + std::to_string(example) + ", " + group.name +
                                        " " + std::to_string(node) + " = " + cell("%f", value)));
            }
        }
        picture.close();
        x += grid_cell * nodes_in(group.first, group.last) + gap;
    }
    picture.add(svg::text(margin + 52, grid_top - 4)
                    .set("text-anchor", "end")
                    .set("font-size", 10)
                    .holding("example"));
    for (int example = 1; example <= num_of_train_egs; ++example) {
        picture.add(svg::text(margin + 52, grid_top + grid_cell * (example - 0.5) + 4)
                        .set("text-anchor", "end")
                        .set("font-size", 10)
                        .holding(std::to_string(example)));
    }
    return picture.finish();
}

} // namespace kerno::tool
