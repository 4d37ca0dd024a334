// What a trained network learnt, for a class: both weight blocks and every
// example's hidden and output activations beside its targets, as terminal
// text and as the picture of --svg (the other pictures are in pictures.h).
#pragma once

#include <string>
#include <vector>

#include "engine/network_state.h"

namespace kerno::tool {

// One column group of the activation grid: a layer of nodes and its values
// per example (the hidden and output activations, and the targets of a
// "train" definition).
struct column_group {
    const char *name;
    int first, last;
    const float (*values)[node_slots];
};
std::vector<column_group> activation_groups();

// Both run on the network in the current state, after a forward pass over
// every example (the caller runs it).
std::string show_text(const std::string &definition);
std::string show_svg(const std::string &definition);

// The title and legend lines of each picture show draws, so that kernotool
// show and the page's lab put the same words over the same pictures.
struct picture_heading {
    std::string title;
    std::vector<std::string> legend;
};
picture_heading weights_heading(const std::string &definition);
picture_heading diagram_heading(const std::string &definition);
picture_heading surface_heading(const std::string &definition);
// A snapshot's caption after `cycle` cycles of a run as kerno trains it
// ("after cycle 40, error 1.234567"; cycle 0 is the starting weights), saying
// whether training completed or stopped there.
std::string snapshot_caption(int cycle, float cycle_error, bool completed, bool stopped);

} // namespace kerno::tool
