// The pictures of show, for a class: the weights and activations (with the
// hidden units on the input grid), the network as a diagram, and the
// decision surface of a network whose inputs vary in two dimensions. Each
// is a panel; a picture is one panel, or several side by side (snapshots of
// one run).
//
// One shading for every picture: white for an activation of 1 and for a
// positive weight, black for 0 and for a negative weight, grey between (0.5,
// or a weight of 0). Each picture says so in its legend.
#pragma once

#include <string>
#include <vector>

namespace kerno::tool {

// A drawing in its own coordinates from (0, 0), placed by compose.
struct panel {
    double width = 0;
    double height = 0;
    std::string markup;
};

struct show_options {
    int example = 1;     // the example whose activations fill the diagram's nodes
    int grid_width = 0;  // the input grid, columns; 0: none
    int grid_height = 0; // rows
    // The weight magnitude drawn full size (the largest square, the widest
    // link); 0: the largest weight of the network drawn. Snapshots share one.
    double scale = 0;
};

// The largest magnitude among the finite weights of both blocks.
double largest_weight_magnitude();

// The legend line that states the shading, in every picture, and the one
// that says where the exact values are.
extern const char *const shading_legend;
extern const char *const hover_legend;

// Each panel draws the network in the current state, after a forward pass
// over every example (the caller runs it).
//
// Both weight blocks as Hinton diagrams (square area for magnitude), and for
// every example the hidden and output activations and the targets. With a
// grid, also each hidden node's incoming weights as an image on the input
// grid and each example's input pattern as a picture beside its row.
panel weights_panel(const show_options &options);
// The three layers of nodes (numbered), every link drawn in its sign's shade
// with its width in proportion to its magnitude, each node filled by its
// activation for the chosen example (inputs by their values), the targets
// beside the outputs.
panel diagram_panel(const show_options &options);

// The two input nodes that vary across the examples, the others being the
// same in every example; false, with why, when the inputs vary in more or
// fewer dimensions than two.
bool plane_inputs(int &x_node, int &y_node, std::string &why);
// The decision surface over the plane of those two inputs, one map per
// output node: every cell the output the engine's forward pass computes for
// the cell's centre (the other inputs at their constant values); cells are
// centred on the examples' extreme values, so the cell at a training point
// holds that example's output. The training points are marked with their
// targets, and each hidden node's zero line is drawn: where its net input is
// 0, the constant inputs folded in.
panel surface_panel(int x_node, int y_node);

// A whole picture: the title, the legend lines, then the panels side by side,
// each under its caption (captions may be empty).
std::string compose(const std::string &title, const std::vector<std::string> &legend,
                    const std::vector<panel> &panels, const std::vector<std::string> &captions);

// Whether the input nodes can be laid on a grid of `width` columns and
// `height` rows, row by row in node order (any inputs left over are drawn in
// a row below it): both sides at least 1 and the cells no more than the
// inputs. False, with why, otherwise.
bool grid_fits(int width, int height, std::string &why);

} // namespace kerno::tool
