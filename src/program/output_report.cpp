// The output report: all activations are computed first, then printed one
// block per example, each value as "%f " (six decimals and a blank).
#include "program/output_report.h"

#include "text/console.h"
#include "engine/forward_pass.h"
#include "engine/network_state.h"

namespace kerno {

void print_output() {
    say("Network Output\n\n");
    forward_pass_all_examples();
    for (int train_eg = 1; train_eg <= num_of_train_egs; ++train_eg) {
        say_format("Training example %i \n", train_eg);
        for (int node = first_node_in_output; node <= last_node_in_output; ++node) {
            say_format("%f ", static_cast<double>(o[train_eg][node]));
        }
        say("\n\n");
    }
}

} // namespace kerno
