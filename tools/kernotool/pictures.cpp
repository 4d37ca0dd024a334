// The show pictures. Geometry is in SVG user units (about a pixel); values
// drawn are the stored floats, and every tooltip gives a value to nine
// significant digits, enough to read the float back exactly. Positions and
// shades are drawing only: they are computed in double and decide nothing.
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/forward_pass.h"
#include "engine/network_state.h"
#include "show.h"
#include "svg.h"

namespace kerno::tool {

// One legend serves two kinds of shade. An activation goes to svg::grey as it is, so 0.5 is mid
// grey; a weight first passes through weight_level, which moves 0 to that same mid grey.
const char *const shading_legend =
    "shades: white 1 or positive, black 0 or negative, grey 0.5 or zero";
const char *const hover_legend = "hover over a square, a cell or a link for its exact value";

namespace {

// Floats are widened to double without loss before they get here, so nine digits still tell
// neighbouring floats apart: the float nearest 0.1 prints as 0.100000001. The longest result, with
// sign, point and exponent, is well under the 32 characters of the buffer. NaN and infinity print
// as words.
std::string exact(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// A weight's shade: grey at 0, white at +largest, black at -largest.
double weight_level(double weight, double largest) {
    // The result runs from 0 to 1 as long as the weight is no larger in magnitude than `largest`:
    // with largest 4, a weight of -2 gives 0.5 - 0.25 = 0.25. When all weights are zero `largest`
    // is 0, and the test avoids dividing by it; a NaN or infinite weight also gets the neutral
    // 0.5.
    return largest > 0 && std::isfinite(weight) ? 0.5 + 0.5 * weight / largest : 0.5;
}

// Finds the largest magnitude in one block of w, both ranges inclusive. Non-finite weights are
// passed over, since a single infinity would otherwise shrink every other weight to nothing on the
// scale. The result is 0 when the block is empty, all zero or has no finite weight, so callers
// test for more than 0 before dividing.
double largest_weight(int first_from, int last_from, int first_to, int last_to) {
    double largest = 0;
    for (int from = first_from; from <= last_from; ++from) {
        for (int to = first_to; to <= last_to; ++to) {
            if (std::isfinite(w[from][to])) {
                largest = std::max(largest, std::fabs(static_cast<double>(w[from][to])));
            }
        }
    }
    return largest;
}

} // namespace

// Takes the larger of the two blocks' maxima, so that a square or a link means the same magnitude
// in either block. The Hinton diagrams and the network diagram use it when options.scale is not
// positive.
double largest_weight_magnitude() {
    return std::max(largest_weight(first_node_in_input, last_node_in_input, first_node_in_hidden,
                                   last_node_in_hidden),
                    largest_weight(first_node_in_hidden, last_node_in_hidden, first_node_in_output,
                                   last_node_in_output));
}

namespace {

// Counted afresh at each call from the current layer bounds, so it follows the network that is
// loaded when the picture is drawn.
int input_count() {
    return nodes_in(first_node_in_input, last_node_in_input);
}

// A negative count is treated as none. Examples are numbered from 1, so loops here run from 1 to
// examples() inclusive and do nothing when it is 0.
int examples() {
    return std::max(0, num_of_train_egs);
}

// One layer-to-layer part of the weight matrix. Both ranges are inclusive and hold node numbers,
// which index w directly as w[from][to].
struct block {
    const char *name;
    int first_from, last_from, first_to, last_to;
};

// The layers' bounds are read when a picture is drawn, not at start.
block block_of(int k) {
    // Any k but 0 gives the second block; callers loop over 0 and 1. The order matters to the
    // weights panel, which lays the blocks out from left to right as they come.
    return k == 0 ? block{"input to hidden", first_node_in_input, last_node_in_input,
                          first_node_in_hidden, last_node_in_hidden}
                  : block{"hidden to output", first_node_in_hidden, last_node_in_hidden,
                          first_node_in_output, last_node_in_output};
}


// The input nodes on the grid: the k-th input (from 0) at column k % width,
// row k / width; inputs past the grid in a row of their own below it, half
// a cell apart. `level` and `tooltip` give each input's shade and title.
template <typename level_of, typename tooltip_of>
std::string grid_image(double x, double y, double cell, const show_options &options, level_of level,
                       tooltip_of tooltip) {
    std::string markup;
    // With a 3 by 2 grid and 7 inputs, on_grid is 6: input k = 4 lands in column 1, row 1, and k =
    // 6 goes to column 0 of the leftover row, 2.5 cells below the top. The width must be at least
    // 1, because the row and column divide by it; callers draw only when options.grid_width is
    // positive.
    const int on_grid = options.grid_width * options.grid_height;
    for (int k = 0; k < input_count(); ++k) {
        const int node = first_node_in_input + k;
        const int column = k < on_grid ? k % options.grid_width : k - on_grid;
        const int row = k / options.grid_width; // whole rows of the grid above
        const double cell_x = x + cell * column;
        const double cell_y = k < on_grid ? y + cell * row : y + cell * (options.grid_height + 0.5);
        // The callbacks are given the node number, not the position k, so they can index w or i
        // directly.
        markup += svg::rect(cell_x, cell_y, cell, cell, 2)
                      .set("fill", svg::grey(level(node)))
                      .titled(tooltip(node));
    }
    return markup;
}

// The grid image's height in cells: the grid, and a row for leftovers.
double grid_rows(const show_options &options) {
    // The 1.5 is the half-cell space plus the one leftover row, matching the offset used in
    // grid_image; change the two together. For 7 inputs on a 3 by 2 grid the height is 3.5 cells.
    const bool leftovers = input_count() > options.grid_width * options.grid_height;
    return options.grid_height + (leftovers ? 1.5 : 0.0);
}

double grid_columns(const show_options &options) {
    // Leftovers share a single row that never wraps, so that row can be wider than the grid: 10
    // inputs on a 2 by 2 grid leave 6, and the image is 6 columns wide. When nothing is left over
    // the grid's own width wins.
    const int leftovers = input_count() - options.grid_width * options.grid_height;
    return std::max(options.grid_width, leftovers);
}

} // namespace

// Checks a grid size against the current input layer and writes `why` only on refusal. A grid
// smaller than the layer is accepted, its surplus inputs going to the leftover row: with 7 inputs,
// 3x2 passes and 4x2 is refused. At least 1 each way also keeps grid_image from dividing by zero.
bool grid_fits(int width, int height, std::string &why) {
    if (width < 1 || height < 1 || static_cast<long>(width) * height > input_count()) {
        why = "--grid WxH needs W and H of at least 1 and W times H no more than the " +
              std::to_string(input_count()) + " input nodes";
        return false;
    }
    return true;
}

// Lays out three bands from top to bottom: the Hinton diagrams, the optional hidden-unit images
// and the activation table. Each band's top is computed from the height of the one above, so all
// sizes are settled before any markup is written. The width is fixed and the height grows with the
// number of examples.
panel weights_panel(const show_options &options) {
    const double width = 800, margin = 40;
    // A positive grid width is what switches on both the hidden-unit images and the input pattern
    // column; without it their sizes below are 0 and take up no room.
    const bool grid = options.grid_width > 0;
    // The two Hinton diagrams side by side, cells as large as fit (at most 36).
    int columns = 0, rows = 0;
    // The blocks stand side by side, so their columns add up while only the taller one sets the
    // row count.
    for (int k = 0; k < 2; ++k) {
        const block b = block_of(k);
        columns += nodes_in(b.first_to, b.last_to);
        rows = std::max(rows, nodes_in(b.first_from, b.last_from));
    }
    // The 80 taken off is the space between the two blocks, and max keeps an empty network from
    // dividing by zero. Here 800 - 80 - 80 leaves 640: 20 columns get cells of 32, while 10
    // columns would allow 64 and are held to 36.
    const double hinton_cell = std::min(36.0, (width - 2 * margin - 80) / std::max(1, columns));
    const double hinton_top = 50;
    const double hinton_height = hinton_cell * rows;

    // The hidden units' images on the input grid, side by side.
    const int hidden = nodes_in(first_node_in_hidden, last_node_in_hidden);
    // Each hidden unit takes its image's columns plus one cell of space, the same stride used when
    // the images are placed. Two units on a grid 4 wide would allow 720 / (2 * 5) = 72, so the cap
    // of 24 applies.
    const double unit_cell =
        grid ? std::min(24.0,
                        (width - 2 * margin) / (std::max(1, hidden) * (grid_columns(options) + 1)))
             : 0;
    const double units_top = hinton_top + hinton_height + 80;
    const double units_height = grid ? unit_cell * grid_rows(options) + 40 : 0;

    // The groups decide which layers the activation table shows, in their order. They are fetched
    // once, so the width worked out here and the columns drawn later agree.
    const std::vector<column_group> groups = activation_groups();
    int grid_columns_count = 0;
    for (const column_group &group : groups) {
        grid_columns_count += nodes_in(group.first, group.last);
    }
    const double gap = 16;
    // With a grid, each row starts with the example's input pattern.
    const double pattern_width = grid ? 48 : 0;
    // Only the column count and the cap limit the cell size, not the number of examples: more
    // examples make the panel taller, never the cells smaller. The 60 is room for the example
    // numbers on the left.
    const double cell = std::min(
        40.0, (width - 2 * margin - 60 - pattern_width - gap * static_cast<double>(groups.size())) /
                  std::max(1, grid_columns_count));
    const double grid_top = units_top + units_height + 50;
    const double height = grid_top + cell * examples() + 30;

    panel made{width, height, ""};
    std::string &markup = made.markup;
    markup += svg::text(margin, hinton_top - 40)
                  .holding("weights, a row per node below and a column per node above: "
                           "square area for magnitude, white positive, black negative");
    // One scale for both blocks, so that their squares compare.
    const double largest = options.scale > 0 ? options.scale : largest_weight_magnitude();
    double x = margin + 40;
    for (int k = 0; k < 2; ++k) {
        const block b = block_of(k);
        const int block_columns = nodes_in(b.first_to, b.last_to);
        // start() writes only the opening tag, so each group here is closed by hand with the
        // literal end tag after its contents. An early exit between the two would leave the markup
        // unbalanced.
        markup += svg::element("g").set("class", "hinton").set("data-block", b.name).start();
        markup += svg::text(x, hinton_top - 22).holding(b.name);
        // The grey ground comes first because SVG paints in document order; the squares then lie
        // on top, and a zero weight leaves its cell plain grey.
        markup += svg::rect(x, hinton_top, hinton_cell * block_columns,
                            hinton_cell * nodes_in(b.first_from, b.last_from))
                      .set("fill", "#808080")
                      .empty();
        for (int to = b.first_to; to <= b.last_to; ++to) {
            markup += svg::text(x + hinton_cell * (to - b.first_to + 0.5), hinton_top - 6)
                          .set("text-anchor", "middle")
                          .holding(std::to_string(to));
        }
        for (int from = b.first_from; from <= b.last_from; ++from) {
            const double row_y = hinton_top + hinton_cell * (from - b.first_from);
            markup += svg::text(x - 6, row_y + hinton_cell / 2 + 4)
                          .set("text-anchor", "end")
                          .holding(std::to_string(from));
            for (int to = b.first_to; to <= b.last_to; ++to) {
                const double weight = static_cast<double>(w[from][to]);
                // A weight that is not finite, or a scale of 0, counts as 0, which keeps NaN out
                // of the square's coordinates and size.
                const double fraction =
                    largest > 0 && std::isfinite(weight) ? std::fabs(weight) / largest : 0;
                // The square root makes the area, not the side, follow the magnitude. A weight a
                // quarter of the largest gets half the side, 0.46 of the cell against 0.92; the
                // remaining 0.08 keeps full squares from touching.
                const double side = hinton_cell * 0.92 * std::sqrt(fraction);
                const double centre_x = x + hinton_cell * (to - b.first_to + 0.5);
                const double centre_y = row_y + hinton_cell / 2;
                markup += svg::rect(centre_x - side / 2, centre_y - side / 2, side, side, 2)
                              .set("fill", weight >= 0 ? "white" : "black")
                              .titled("w[" + std::to_string(from) + "][" + std::to_string(to) +
                                      "] = " + exact(weight));
            }
        }
        markup += "</g>\n";
        // Moves past this block and the 80 units of space reserved when hinton_cell was computed.
        x += hinton_cell * block_columns + 80;
    }

    if (grid) {
        // These images have a scale of their own, taken from the input-to-hidden block alone and
        // not from options.scale. Shades therefore compare between hidden units but not with the
        // Hinton squares above; the caption gives the magnitude that stands for full white or
        // black.
        const double largest_in = largest_weight(first_node_in_input, last_node_in_input,
                                                 first_node_in_hidden, last_node_in_hidden);
        markup += svg::text(margin, units_top - 46)
                      .holding("each hidden node's incoming weights on the input grid, " +
                               std::to_string(options.grid_width) + " columns by " +
                               std::to_string(options.grid_height) + " rows, inputs in node order");
        markup += svg::text(margin, units_top - 30)
                      .holding("grey 0, white positive, black negative; full white or black: the "
                               "largest magnitude, " +
                               exact(largest_in));
        for (int node = first_node_in_hidden; node <= last_node_in_hidden; ++node) {
            const double unit_x =
                margin + unit_cell * (grid_columns(options) + 1) * (node - first_node_in_hidden);
            markup += svg::element("g").set("class", "hidden-unit").set("data-node", node).start();
            markup += svg::text(unit_x, units_top - 8).holding("hidden " + std::to_string(node));
            // The lambdas hold `node` and `largest_in` by reference, which is enough because
            // grid_image calls them before it returns and keeps nothing.
            markup += grid_image(
                unit_x, units_top, unit_cell, options,
                [&](int input) {
                    return weight_level(static_cast<double>(w[input][node]), largest_in);
                },
                [&](int input) {
                    return "w[" + std::to_string(input) + "][" + std::to_string(node) +
                           "] = " + exact(static_cast<double>(w[input][node]));
                });
            markup += "</g>\n";
        }
    }

    markup += svg::text(margin, grid_top - 40)
                  .holding(std::string("activations for every example (white 1, black 0)") +
                           (grid ? ", its input pattern first" : "") +
                           (train == 1 ? ", targets beside the outputs" : ""));
    // x is used again from here on as the running left edge of the activation table, starting to
    // the right of the example numbers.
    x = margin + 60;
    if (grid) {
        // One pattern must fit both the height of a table row, less 2 units above and below, and
        // the pattern column, less 8. With a cell of 40, 3.5 grid rows and 3 columns this is
        // min(36 / 3.5, 40 / 3), about 10.3.
        const double pixel =
            std::min((cell - 4) / grid_rows(options), (pattern_width - 8) / grid_columns(options));
        markup += svg::element("g").set("class", "patterns").start();
        markup += svg::text(x, grid_top - 20).holding("input");
        for (int example = 1; example <= examples(); ++example) {
            markup += grid_image(
                x, grid_top + cell * (example - 1) + 2, pixel, options,
                [&](int input) { return static_cast<double>(i[example][input]); },
                [&](int input) {
                    return "example " + std::to_string(example) + ", input " +
                           std::to_string(input) + " = " +
                           exact(static_cast<double>(i[example][input]));
                });
        }
        markup += "</g>\n";
        x += pattern_width + gap;
    }
    for (const column_group &group : groups) {
        markup +=
            svg::element("g").set("class", "activations").set("data-layer", group.name).start();
        markup += svg::text(x, grid_top - 20).holding(group.name);
        for (int node = group.first; node <= group.last; ++node) {
            const double cell_x = x + cell * (node - group.first);
            markup += svg::text(cell_x + cell / 2, grid_top - 4)
                          .set("text-anchor", "middle")
                          .set("font-size", 10)
                          .holding(std::to_string(node));
            // Example 1 is the top row, hence the example - 1; the pattern images and the row
            // numbers use the same offset, so all three must change together to stay aligned. An
            // activation is already a shade from 0 to 1 and needs no scaling.
            for (int example = 1; example <= examples(); ++example) {
                const double value = static_cast<double>(group.values[example][node]);
                markup += svg::rect(cell_x, grid_top + cell * (example - 1), cell, cell)
                              .set("fill", svg::grey(value))
                              .set("stroke", "#c0c0c0")
                              .titled("example " + std::to_string(example) + ", " + group.name +
                                      " " + std::to_string(node) + " = " + exact(value));
            }
        }
        markup += "</g>\n";
        x += cell * nodes_in(group.first, group.last) + gap;
    }
    markup += svg::text(margin + 52, grid_top - 4)
                  .set("text-anchor", "end")
                  .set("font-size", 10)
                  .holding("example");
    for (int example = 1; example <= examples(); ++example) {
        markup += svg::text(margin + 52, grid_top + cell * (example - 0.5) + 4)
                      .set("text-anchor", "end")
                      .set("font-size", 10)
                      .holding(std::to_string(example));
    }
    return made;
}

// Draws the three layers for the single example in options.example, which indexes i, h, o and t
// directly and so must already be a valid example number. The activations shown are whatever those
// arrays hold at the time; nothing is recomputed here.
panel diagram_panel(const show_options &options) {
    const int layer_first[3] = {first_node_in_input, first_node_in_hidden, first_node_in_output};
    const int layer_last[3] = {last_node_in_input, last_node_in_hidden, last_node_in_output};
    const char *const layer_names[3] = {"input", "hidden", "output"};
    int widest = 1;
    for (int layer = 0; layer < 3; ++layer) {
        widest = std::max(widest, nodes_in(layer_first[layer], layer_last[layer]));
    }
    const double left = 70, right = 40;
    const double spacing = 44;
    // Room for the widest layer at 44 units a node, but at least 360: 5 nodes need only 330 and
    // get 360, while 10 nodes get 550.
    const double width = std::max(360.0, left + right + spacing * widest);
    const double row_gap = 130, top = 70;
    const double height = top + 2 * row_gap + 60;
    const double radius = 14;
    const int example = options.example;
    // Layers bottom up: input at the bottom, output at the top.
    auto node_y = [&](int layer) { return top + row_gap * (2 - layer); };
    // Each layer spreads over the same span, a node in the middle of its equal share, so small
    // layers are centred over large ones. With width 360 the span is 250, and a layer of two nodes
    // puts them at 132.5 and 257.5.
    auto node_x = [&](int layer, int node) {
        const int count = nodes_in(layer_first[layer], layer_last[layer]);
        const double span = width - left - right;
        return left + span * (node - layer_first[layer] + 0.5) / std::max(1, count);
    };
    auto layer_of = [&](int node) {
        for (int layer = 0; layer < 3; ++layer) {
            if (node >= layer_first[layer] && node <= layer_last[layer]) {
                return layer;
            }
        }
        // Reached only for a node outside all three ranges. The loops below take their nodes from
        // these same bounds, so this just gives the lambda a value on every path.
        return 0;
    };
    auto value_of = [&](int node) {
        const int layer = layer_of(node);
        return static_cast<double>(layer == 0   ? i[example][node]
                                   : layer == 1 ? h[example][node]
                                                : o[example][node]);
    };

    panel made{width, height, ""};
    std::string &markup = made.markup;
    // The grey ground must come first to lie under everything, and it lets both white and black
    // links show. It ends 30 units above the panel's bottom, leaving the caption on plain page.
    markup += svg::rect(0, top - 50, width, 2 * row_gap + 80).set("fill", "#808080").empty();
    // The links under the nodes, widths on one scale for both blocks.
    const double largest = options.scale > 0 ? options.scale : largest_weight_magnitude();
    markup += svg::element("g").set("class", "links").start();
    for (int k = 0; k < 2; ++k) {
        const block b = block_of(k);
        for (int from = b.first_from; from <= b.last_from; ++from) {
            for (int to = b.first_to; to <= b.last_to; ++to) {
                const double weight = static_cast<double>(w[from][to]);
                const bool finite = std::isfinite(weight);
                // Widths run from 0.5 for a zero weight, so that every link can still be seen and
                // hovered over, to 8 at the full scale; half the largest gives 4.25.
                const double stroke =
                    finite && largest > 0 ? 0.5 + 7.5 * std::fabs(weight) / largest : 1;
                svg::element link = svg::line(node_x(layer_of(from), from), node_y(layer_of(from)),
                                              node_x(layer_of(to), to), node_y(layer_of(to)));
                // Finiteness is tested before the sign because NaN >= 0 is false, and a NaN weight
                // would otherwise pass for a negative one.
                link.set("stroke", !finite       ? "#c00000"
                                   : weight >= 0 ? "white"
                                                 : "black")
                    .set("stroke-width", stroke, 2);
                if (!finite) {
                    link.set("stroke-dasharray", "4 3");
                }
                markup += link.titled("w[" + std::to_string(from) + "][" + std::to_string(to) +
                                      "] = " + exact(weight));
            }
        }
    }
    markup += "</g>\n";
    markup += svg::element("g").set("class", "nodes").start();
    for (int layer = 0; layer < 3; ++layer) {
        markup += svg::text(8, node_y(layer) + 4).set("fill", "white").holding(layer_names[layer]);
        for (int node = layer_first[layer]; node <= layer_last[layer]; ++node) {
            const double value = value_of(node);
            const double x = node_x(layer, node), y = node_y(layer);
            const std::string what = std::string(layer == 0   ? "input "
                                                 : layer == 1 ? "hidden "
                                                              : "output ") +
                                     std::to_string(node);
            markup += svg::circle(x, y)
                          .set("r", static_cast<int>(radius))
                          .set("fill", svg::grey(value))
                          .set("stroke", "#0050a0")
                          .set("stroke-width", 2)
                          .titled("example " + std::to_string(example) + ", " + what + " = " +
                                  exact(value));
            // The number in the shade that shows on the node's own.
            markup += svg::text(x, y + 4)
                          .set("text-anchor", "middle")
                          .set("font-size", 11)
                          .set("fill", std::isfinite(value) && value > 0.5 ? "black" : "white")
                          .holding(std::to_string(node));
            // Targets are read only when train is 1. The square is 14 units wide and stands 8
            // above the circle: its top is at y - 36 and its bottom at y - 22, against the
            // circle's top at y - 14.
            if (layer == 2 && train == 1) {
                const double target = static_cast<double>(t[example][node]);
                markup += svg::rect(x - 7, y - radius - 22, 14, 14)
                              .set("fill", svg::grey(target))
                              .set("stroke", "#c00000")
                              .titled("example " + std::to_string(example) + ", target " +
                                      std::to_string(node) + " = " + exact(target));
            }
        }
    }
    markup += "</g>\n";
    markup +=
        svg::text(width / 2, height - 10)
            .set("text-anchor", "middle")
            .holding("example " + std::to_string(example) +
                     (train == 1 ? "; its targets in red-framed squares above the outputs" : ""));
    return made;
}

// Chooses the two inputs that span the surface; it must succeed before surface_panel is called
// with them. x_node gets the lower-numbered node, and both are set only on success, while `why` is
// set only on failure. With fewer than two examples nothing can vary, so the answer is no.
bool plane_inputs(int &x_node, int &y_node, std::string &why) {
    std::vector<int> varying;
    for (int node = first_node_in_input; node <= last_node_in_input; ++node) {
        // Comparing with example 1 alone is enough: if every example equals the first, the input
        // is constant. The break lists each node at most once.
        for (int example = 2; example <= examples(); ++example) {
            // By value: -0 and 0 are one input; a NaN varies (and is refused below).
            if (!(i[example][node] == i[1][node])) {
                varying.push_back(node);
                break;
            }
        }
    }
    if (varying.size() != 2) {
        why = "the decision surface needs inputs that vary in two dimensions across the "
              "examples; here " +
              std::to_string(varying.size()) + " input node" +
              (varying.size() == 1 ? " varies" : "s vary");
        return false;
    }
    // A finite value in every example, together with having varied, guarantees that axis_of finds
    // a high above its low, which the divisions in the axis rely on.
    for (int node : varying) {
        for (int example = 1; example <= examples(); ++example) {
            if (!std::isfinite(i[example][node])) {
                why = "the input of example " + std::to_string(example) + ", node " +
                      std::to_string(node) + " is not finite, so there is no plane to draw";
                return false;
            }
        }
    }
    x_node = varying[0];
    y_node = varying[1];
    return true;
}

namespace {

// The plane's axis for one input: cells centred on its lowest and highest
// value across the examples and on `steps` - 1 evenly spaced values between,
// with `margin` more cells on each side.
struct axis {
    // These two have no defaults and come first, so axis_of can build an axis from a low and a
    // high alone, leaving steps and margin at their defaults.
    double low, high;
    int steps = 16, margin = 3;
    // With the defaults this is 16 + 1 + 6 = 23 cells. Cell 3 is centred on low and cell 19 on
    // high, which leaves three cells outside the examples' range at each end.
    int cells() const { return steps + 1 + 2 * margin; }
    // The centre of cell c (0 is the lowest), as the float input it is; the
    // extremes are the examples' own values, exactly.
    float centre(int c) const {
        // The two ends bypass the interpolation, whose rounding could miss the example's value by
        // a bit. The cells on the extremes thus feed the network exactly what the examples did.
        const int j = c - margin;
        return j == 0       ? static_cast<float>(low)
               : j == steps ? static_cast<float>(high)
                            : static_cast<float>(low + (high - low) * j / steps);
    }
    // Where a value lies along the axis, 0 at the first cell's outer edge and
    // cells() at the last one's.
    double position(double value) const {
        // The extra 0.5 puts a value in the middle of its cell: low is at 3.5 and high at 19.5. It
        // needs high above low, or it would divide by zero.
        return (value - low) / (high - low) * steps + margin + 0.5;
    }
    // The inverse of position. For inputs from 0 to 1, the outer edges at 0 and 23 are the values
    // -0.21875 and 1.21875.
    double value_at(double position_along) const {
        return low + (position_along - margin - 0.5) * (high - low) / steps;
    }
};

// Starts both ends at example 1, so at least one example must exist, and widens them over the
// rest.
axis axis_of(int node) {
    axis made{static_cast<double>(i[1][node]), static_cast<double>(i[1][node])};
    for (int example = 2; example <= examples(); ++example) {
        made.low = std::min(made.low, static_cast<double>(i[example][node]));
        made.high = std::max(made.high, static_cast<double>(i[example][node]));
    }
    return made;
}

// The outputs for every cell of the plane, [cell_y][cell_x][output], by the
// engine's forward pass over batches of cells posed as examples. The network
// state is put back as it was.
std::vector<float> plane_outputs(int x_node, int y_node, const axis &x_axis, const axis &y_axis) {
    // Whole arrays are copied, so rows beyond the current examples come back too. The copies are
    // static and shared between calls, so one call must finish before another begins.
    static float saved_i[example_rows][node_slots], saved_h[example_rows][node_slots],
        saved_o[example_rows][node_slots];
    std::memcpy(saved_i, i, sizeof i);
    std::memcpy(saved_h, h, sizeof h);
    std::memcpy(saved_o, o, sizeof o);
    const int saved_examples = num_of_train_egs;
    const int outputs = nodes_in(first_node_in_output, last_node_in_output);
    const int cells = x_axis.cells() * y_axis.cells();
    std::vector<float> values(static_cast<std::size_t>(cells * outputs));
    // The engine takes at most most_examples rows at a time, so the plane goes through in slices,
    // the last one possibly short. If the limit were 100, the 529 cells would take six passes, the
    // last of 29.
    for (int first = 0; first < cells; first += most_examples) {
        const int batch = std::min(most_examples, cells - first);
        for (int row = 1; row <= batch; ++row) {
            const int c = first + row - 1;
            for (int node = first_node_in_input; node <= last_node_in_input; ++node) {
                // Row 1 stands for all examples here because plane_inputs found every other input
                // equal across them. It is read from the saved copy, which stays fixed while the
                // rows of i are overwritten.
                i[row][node] = saved_i[1][node]; // the constant inputs
            }
            // Cells run along x first. With 23 cells to a row, cell 24 is column 1, row 1, and
            // surface_panel uses the same order to look values up.
            i[row][x_node] = x_axis.centre(c % x_axis.cells());
            i[row][y_node] = y_axis.centre(c / x_axis.cells());
        }
        // The pass covers as many rows as this count says, so it must be set to the batch before
        // the call. A short last batch then leaves stale rows alone.
        num_of_train_egs = batch;
        forward_pass_all_examples();
        for (int row = 1; row <= batch; ++row) {
            for (int k = 0; k < outputs; ++k) {
                // The outputs must be copied out before the next batch, which writes over the same
                // rows of o.
                values[static_cast<std::size_t>(first + row - 1) *
                           static_cast<std::size_t>(outputs) +
                       static_cast<std::size_t>(k)] = o[row][first_node_in_output + k];
            }
        }
    }
    // The count and all three arrays must be restored before returning: surface_panel goes on to
    // read examples() and i for the points and zero lines, and o for the tooltips.
    num_of_train_egs = saved_examples;
    std::memcpy(i, saved_i, sizeof i);
    std::memcpy(h, saved_h, sizeof h);
    std::memcpy(o, saved_o, sizeof o);
    return values;
}

const char *const line_colours[] = {"#d06000", "#00a0c0", "#e040a0", "#60c000",
                                    "#a060ff", "#ffc000", "#00c080", "#ff4040"};

} // namespace

// Draws one map per output node, side by side, over the same two inputs. The nodes must come from
// a successful plane_inputs, and the activations must already be computed, since the point
// tooltips show o as it stands.
panel surface_panel(int x_node, int y_node) {
    const axis x_axis = axis_of(x_node), y_axis = axis_of(y_node);
    const int outputs = nodes_in(first_node_in_output, last_node_in_output);
    const double map = 320, left = 60, gap = 70, top = 46, bottom = 60;
    const double cell_w = map / x_axis.cells(), cell_h = map / y_axis.cells();
    // One call covers every output, and each map below picks out its own column, so the network is
    // not run again for each map.
    const std::vector<float> values = plane_outputs(x_node, y_node, x_axis, y_axis);
    panel made{left + (map + gap) * outputs, top + map + bottom, ""};
    std::string &markup = made.markup;
    for (int k = 0; k < outputs; ++k) {
        const int output = first_node_in_output + k;
        const double x0 = left + (map + gap) * k;
        auto px = [&](double value) { return x0 + x_axis.position(value) * cell_w; };
        // Up is the larger value.
        auto py = [&](double value) { return top + map - y_axis.position(value) * cell_h; };
        markup += svg::text(x0 + map / 2, top - 24)
                      .set("text-anchor", "middle")
                      .holding("output " + std::to_string(output));
        markup += svg::element("g")
                      .set("class", "surface")
                      .set("data-output", output)
                      .set("shape-rendering", "crispEdges")
                      .start();
        for (int cy = 0; cy < y_axis.cells(); ++cy) {
            for (int cx = 0; cx < x_axis.cells(); ++cx) {
                const float value = values[static_cast<std::size_t>(cy * x_axis.cells() + cx) *
                                               static_cast<std::size_t>(outputs) +
                                           static_cast<std::size_t>(k)];
                const float x_value = x_axis.centre(cx), y_value = y_axis.centre(cy);
                // SVG's y grows downwards, so row 0, the lowest y value, is placed at the bottom:
                // cell cy starts cy + 1 cell heights above the map's lower edge.
                markup +=
                    svg::rect(x0 + cx * cell_w, top + map - (cy + 1) * cell_h, cell_w, cell_h, 2)
                        .set("fill", svg::grey(static_cast<double>(value)))
                        .titled("input " + std::to_string(x_node) + " = " +
                                exact(static_cast<double>(x_value)) + ", input " +
                                std::to_string(y_node) + " = " +
                                exact(static_cast<double>(y_value)) + ": output " +
                                std::to_string(output) + " = " + exact(static_cast<double>(value)));
            }
        }
        markup += "</g>\n";
        // Each hidden node's zero line: a x + b y + c = 0, the constant inputs
        // folded into c, clipped to the map (Liang-Barsky on the line through
        // its nearest point to the origin, along (-b, a)).
        const double x_min = x_axis.value_at(0), x_max = x_axis.value_at(x_axis.cells());
        const double y_min = y_axis.value_at(0), y_max = y_axis.value_at(y_axis.cells());
        markup += svg::element("g").set("class", "zero-lines").start();
        for (int node = first_node_in_hidden; node <= last_node_in_hidden; ++node) {
            const double a = static_cast<double>(w[x_node][node]);
            const double b = static_cast<double>(w[y_node][node]);
            double c = 0;
            for (int input = first_node_in_input; input <= last_node_in_input; ++input) {
                if (input != x_node && input != y_node) {
                    c += static_cast<double>(w[input][node]) * static_cast<double>(i[1][input]);
                }
            }
            const double norm = a * a + b * b;
            // When both plane weights are 0 the net input is the same over the whole map and there
            // is no line to draw. Written as !(norm > 0), the test also catches NaN.
            if (!(norm > 0) || !std::isfinite(norm) || !std::isfinite(c)) {
                continue;
            }
            // For a = b = 1 and c = -1.5, the nearest point is (0.75, 0.75) and the direction (-1,
            // 1). On a map from -0.21875 to 1.21875 both ways, clipping leaves t from -0.46875 to
            // 0.46875, so the line runs from (1.21875, 0.28125) to (0.28125, 1.21875).
            const double p0x = -c * a / norm, p0y = -c * b / norm, dx = -b, dy = a;
            // These stand for a line without ends. Since norm is positive, dx and dy are not both
            // 0, so at least one clip replaces both limits with real ones.
            double t0 = -1e300, t1 = 1e300;
            // Narrows the shared t0 and t1 to the stretch where p + t * d lies between low and
            // high, and tells whether anything is left. With d at 0 the line runs parallel to that
            // pair of edges: it is either inside them along its whole length or not at all.
            auto clip = [&](double p, double d, double low, double high) {
                if (d == 0) {
                    return p >= low && p <= high;
                }
                double ta = (low - p) / d, tb = (high - p) / d;
                // A negative direction meets the high edge first, so the crossings are put in
                // order before they are used as entry and exit.
                if (ta > tb) {
                    std::swap(ta, tb);
                }
                t0 = std::max(t0, ta);
                t1 = std::min(t1, tb);
                return t0 <= t1;
            };
            if (!clip(p0x, dx, x_min, x_max) || !clip(p0y, dy, y_min, y_max)) {
                continue;
            }
            // The colours repeat after the eighth hidden node, so the ninth looks like the first
            // and only its label and tooltip tell them apart. Counting from the layer's first node
            // gives a node the same colour on every map.
            const std::string colour =
                line_colours[(node - first_node_in_hidden) %
                             static_cast<int>(sizeof line_colours / sizeof *line_colours)];
            const double x1 = px(p0x + t0 * dx), y1 = py(p0y + t0 * dy);
            const double x2 = px(p0x + t1 * dx), y2 = py(p0y + t1 * dy);
            markup += svg::line(x1, y1, x2, y2)
                          .set("stroke", colour)
                          .set("stroke-width", 2)
                          .set("data-node", node)
                          .titled("hidden " + std::to_string(node) + ": net input 0 where " +
                                  exact(a) + " x + " + exact(b) + " y + " + exact(c) + " = 0");
            // The label at the end nearer the map's top or right.
            const bool second = y2 < y1 || (y2 == y1 && x2 > x1);
            markup += svg::text(second ? x2 : x1, (second ? y2 : y1) - 4)
                          .set("fill", colour)
                          .set("font-weight", "bold")
                          .holding("h" + std::to_string(node));
        }
        markup += "</g>\n";
        // The training points, filled by their targets (white when there are
        // none), each with its example number.
        markup += svg::element("g").set("class", "training-points").start();
        for (int example = 1; example <= examples(); ++example) {
            const double x = px(static_cast<double>(i[example][x_node]));
            const double y = py(static_cast<double>(i[example][y_node]));
            const double target = train == 1 ? static_cast<double>(t[example][output]) : 1.0;
            markup += svg::circle(x, y)
                          .set("r", 6)
                          .set("fill", svg::grey(target))
                          .set("stroke", "#c00000")
                          .set("stroke-width", 2)
                          .titled("example " + std::to_string(example) + ": output " +
                                  std::to_string(output) + " = " +
                                  exact(static_cast<double>(o[example][output])) +
                                  (train == 1 ? ", target " + exact(target) : ""));
            // With paint-order set to stroke, the white outline goes down before the red fill,
            // which makes a halo that keeps the number readable on any shade.
            markup += svg::text(x + 9, y - 7)
                          .set("fill", "#c00000")
                          .set("stroke", "white")
                          .set("stroke-width", 3)
                          .set("paint-order", "stroke")
                          .set("font-size", 12)
                          .set("font-weight", "bold")
                          .holding(std::to_string(example));
        }
        markup += "</g>\n";
        // The axes: the examples' extreme values marked.
        markup += svg::rect(x0, top, map, map).set("fill", "none").set("stroke", "black").empty();
        for (double value : {x_axis.low, x_axis.high}) {
            markup += svg::text(px(value), top + map + 16)
                          .set("text-anchor", "middle")
                          .holding(exact(value));
        }
        for (double value : {y_axis.low, y_axis.high}) {
            markup +=
                svg::text(x0 - 6, py(value) + 4).set("text-anchor", "end").holding(exact(value));
        }
        markup += svg::text(x0 + map / 2, top + map + 36)
                      .set("text-anchor", "middle")
                      .holding("x: input node " + std::to_string(x_node));
        markup += svg::vertical_text(svg::number(x0 - 30, 1), top + map / 2)
                      .holding("y: input node " + std::to_string(y_node));
    }
    return made;
}

// Puts the title, the legend lines and a row of panels into one SVG document. Panels draw in
// coordinates of their own starting at 0, and only the translation given here places them, so a
// panel never needs to know its neighbours.
std::string compose(const std::string &title, const std::vector<std::string> &legend,
                    const std::vector<panel> &panels, const std::vector<std::string> &captions) {
    const double gap = 30;
    double width = 0, tallest = 0;
    for (const panel &each : panels) {
        // The space goes before every panel but the first, which is the one that finds the width
        // still 0. Two panels of 800 make 1630.
        width += each.width + (width > 0 ? gap : 0);
        tallest = std::max(tallest, each.height);
    }
    const bool captioned = std::any_of(captions.begin(), captions.end(),
                                       [](const std::string &c) { return !c.empty(); });
    const double panels_width = width;
    width = std::max(width, 800.0);
    // The captions need a taller band under the legend. Two legend lines give 44 + 36 + 10 = 90
    // without captions and 110 with any, for all panels alike, so their tops stay level.
    const double top = 44 + 18 * static_cast<double>(legend.size()) + (captioned ? 30 : 10);
    svg::document picture(std::ceil(width), std::ceil(top + tallest), 12);
    picture.add(
        svg::text(width / 2, 28).set("text-anchor", "middle").set("font-size", 17).holding(title));
    for (std::size_t k = 0; k < legend.size(); ++k) {
        picture.add(svg::text(width / 2, 50 + 18 * static_cast<double>(k))
                        .set("text-anchor", "middle")
                        .holding(legend[k]));
    }
    // Panels narrower than the page together are centred on it.
    double x = (width - panels_width) / 2;
    for (std::size_t k = 0; k < panels.size(); ++k) {
        // There may be fewer captions than panels; those without one get an empty string and no
        // caption text.
        const std::string caption = k < captions.size() ? captions[k] : "";
        picture.open(svg::element("g")
                         .set("class", "panel")
                         .set("data-caption", caption)
                         .set("transform",
                              "translate(" + svg::number(x, 1) + " " + svg::number(top, 1) + ")"));
        if (!caption.empty()) {
            // Inside the translated group, so y = -8 falls just above the panel's own top, in the
            // band left for captions.
            picture.add(svg::text(panels[k].width / 2, -8)
                            .set("text-anchor", "middle")
                            .set("font-size", 15)
                            .holding(caption));
        }
        picture.add(panels[k].markup);
        picture.close();
        x += panels[k].width + gap;
    }
    return picture.finish();
}

} // namespace kerno::tool
