// The page's lab, in the engine's module: the run's side, which hands the
// page a snapshot of the network (weights and previous changes, as stored)
// now and then from the training loop's per-cycle observer, and the lab's
// side, a module of its own whose main never runs, which loads the run's
// network and draws, traces and trains it with the tool's own code: the
// pictures of `kernotool show --at`, the text of `kernotool trace`, the
// errors of `kernotool curve --rate R --momentum M`. Nothing here computes a
// network value itself.
#include "kerno_web_lab.h"

#include <cstring>
#include <emscripten.h>
#include <string>
#include <vector>

#include "curve.h"
#include "engine/forward_pass.h"
#include "engine/generator.h"
#include "engine/network_state.h"
#include "engine/starting_weights.h"
#include "pictures.h"
#include "platform/browser_host.h"
#include "show.h"
#include "tool_io.h"
#include "trace.h"
#include "weights_check.h"

// ---- the run's side: snapshots from the per-cycle observer ----

// Whether the page wants this cycle's state: the lab is open and enough time
// has passed since the last snapshot, or it is the run's last cycle.
EM_JS(int, lab_snapshot_wanted, (int cycle, int last), {
    return Module.kernoHost.labSnapshotWanted(cycle, last !== 0) ? 1 : 0;
});
EM_JS(void, lab_hand_snapshot,
      (int cycle, double cycle_error, int completed, int last, const float *weights,
       const float *changes, int count),
      {
          const from = weights >> 2, changesFrom = changes >> 2;
          Module.kernoHost.labSnapshot(cycle, cycle_error, completed !== 0, last !== 0,
                                       HEAPF32.slice(from, from + count),
                                       HEAPF32.slice(changesFrom, changesFrom + count));
      });

namespace kerno::web_lab {

namespace {
constexpr int weight_count = node_slots * node_slots;
} // namespace

// Costs a call to the page a cycle, and a copy of the two weight arrays
// (7,200 bytes) per snapshot; the state is only read.
void watch_cycle(void *context, int cycle, float cycle_error, bool completed) {
    browser::hand_cycle(context, cycle, cycle_error, completed);
    const bool last = completed || cycle >= num_of_learn_cycles;
    if (lab_snapshot_wanted(cycle, last ? 1 : 0) != 0) {
        lab_hand_snapshot(cycle, static_cast<double>(cycle_error), completed ? 1 : 0, last ? 1 : 0,
                          &w[0][0], &old_weight_diff[0][0], weight_count);
    }
}

} // namespace kerno::web_lab

// ---- the lab's side ----

// What the page tells the lab: the run's file names (0 the definition, 1 the
// weights file, empty when none was read; 2 and 3 the typed rate and
// momentum), the run's seed, and the latest snapshot copied into the state.
EM_JS(void, lab_host_text, (int which, char *to, std::size_t capacity), {
    const text = new TextEncoder().encode(Module.kernoHost.labText(which));
    const length = Math.min(text.length, capacity - 1);
    HEAPU8.set(text.subarray(0, length), to);
    HEAPU8[to + length] = 0;
});
EM_JS(int, lab_host_seed, (), { return Module.kernoHost.labSeed(); });
EM_JS(void, lab_host_snapshot, (float *weights, float *changes), {
    const snapshot = Module.kernoHost.labLatest();
    HEAPF32.set(snapshot.weights, weights >> 2);
    HEAPF32.set(snapshot.changes, changes >> 2);
});
// What the lab hands back.
EM_JS(void, lab_hand_loaded, (const char *why, int examples, int fits), {
    Module.kernoHost.labLoaded(UTF8ToString(why), examples, fits !== 0);
});
EM_JS(void, lab_hand_pictures, (int cycle, const char *diagram, const char *surface), {
    Module.kernoHost.labPictures(cycle, UTF8ToString(diagram), UTF8ToString(surface));
});
EM_JS(void, lab_hand_trace, (const char *text, const char *why), {
    Module.kernoHost.labTraced(UTF8ToString(text), UTF8ToString(why));
});
EM_JS(void, lab_hand_tool_run,
      (const float *errors, int count, int completed_at, const char *note, const char *why), {
          const from = errors >> 2;
          Module.kernoHost.labToolRun(HEAPF32.slice(from, from + count), completed_at,
                                      UTF8ToString(note), UTF8ToString(why));
      });

namespace {

using namespace kerno;

std::string host_text(int which) {
    char text[256];
    lab_host_text(which, text, sizeof text);
    return text;
}

// The run's starting weights, as kerno set them: drawn from the run's seed,
// then the weights file's numbers over them (all of them, or the first ones
// of a short file, as kerno reads it).
float start_weights[node_slots][node_slots];
bool loaded = false;

void to_start() {
    std::memcpy(w, start_weights, sizeof w);
    std::memset(old_weight_diff, 0, sizeof old_weight_diff);
    learn_rate = program_learn_rate;
    momentum = program_momentum;
}

// The state after the snapshot's cycle, its activations those of a forward
// pass with its weights (as show --at draws them).
void to_snapshot() {
    to_start();
    lab_host_snapshot(&w[0][0], &old_weight_diff[0][0]);
    forward_pass_all_examples();
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void kerno_lab_load() {
    reset_network_state();
    loaded = false;
    int status = 0;
    const std::string definition = host_text(0), weights = host_text(1);
    if (!tool::load_definition(definition, status)) {
        lab_hand_loaded(("the lab cannot read " + definition).c_str(), 0, 0);
        return;
    }
    seed_generator(static_cast<unsigned>(lab_host_seed()));
    draw_initial_weights();
    // Whether kernotool show and trace would take the weights file (they want
    // exactly the network's weights; kerno reads the first ones of a longer file).
    bool fits = false;
    if (!weights.empty()) {
        const tool::weights_report report = tool::inspect_weights(weights, true);
        if (!report.opened) {
            lab_hand_loaded(("the lab cannot read " + weights).c_str(), 0, 0);
            return;
        }
        fits = tool::weights_fit(report);
    }
    std::memcpy(start_weights, w, sizeof w);
    loaded = true;
    lab_hand_loaded("", num_of_train_egs, fits ? 1 : 0);
}

// The diagram (activations of `example`) and, for a network whose inputs vary
// in two dimensions, the decision surface, each as `kernotool show --at CYCLE
// --diagram`/`--surface` writes it; the surface is empty (and `why` handed in
// its place after a "-") when there is none.
EMSCRIPTEN_KEEPALIVE void kerno_lab_draw(int cycle, float cycle_error, int completed, int stopped,
                                         int example) {
    if (!loaded) {
        return;
    }
    to_snapshot();
    const std::string definition = host_text(0);
    const std::vector<std::string> caption = {
        tool::snapshot_caption(cycle, cycle_error, completed != 0, stopped != 0)};
    tool::show_options options;
    options.example = example >= 1 && example <= num_of_train_egs ? example : 1;
    const tool::picture_heading diagram = tool::diagram_heading(definition);
    const std::string diagram_svg =
        tool::compose(diagram.title, diagram.legend, {tool::diagram_panel(options)}, caption);
    int x_node = 0, y_node = 0;
    std::string why;
    std::string surface_svg;
    if (tool::plane_inputs(x_node, y_node, why)) {
        const tool::picture_heading surface = tool::surface_heading(definition);
        surface_svg = tool::compose(surface.title, surface.legend,
                                    {tool::surface_panel(x_node, y_node)}, caption);
    } else {
        surface_svg = "-" + why;
    }
    lab_hand_pictures(cycle, diagram_svg.c_str(), surface_svg.c_str());
}

// `kernotool trace` of one cycle for one node (node >= 0) or one weight
// (from-to), the forward pass of `example` (0: all). From the snapshot when
// it holds the cycle before (`from_snapshot`), else trained from the start as
// the tool trains.
EMSCRIPTEN_KEEPALIVE void kerno_lab_trace(int cycle, int example, int node, int from, int to,
                                          int from_snapshot) {
    if (!loaded) {
        return;
    }
    if (from_snapshot != 0) {
        to_snapshot();
    } else {
        to_start();
    }
    tool::trace_request request;
    request.cycle = cycle;
    request.example = example;
    request.node = node;
    request.weight_from = node >= 0 ? -1 : from;
    request.weight_to = node >= 0 ? -1 : to;
    const std::string weights = host_text(1);
    request.from_file =
        weights.empty() ? "the starting weights of seed " + std::to_string(lab_host_seed()) : weights;
    std::string text, why;
    const bool traced = from_snapshot != 0
                            ? tool::trace_next_cycle(request, host_text(0), text, why)
                            : tool::trace_cycle(request, host_text(0), text, why);
    lab_hand_trace(traced ? text.c_str() : "", traced ? "" : why.c_str());
}

// A tool run from the run's starting weights with the typed rate and
// momentum, read as `kernotool curve --rate R --momentum M` reads them, and
// trained as it trains: every cycle's error, the cycle that completed
// training (0: not learnt), and what differs from kerno's run.
EMSCRIPTEN_KEEPALIVE void kerno_lab_tool_run() {
    if (!loaded) {
        return;
    }
    to_start();
    tool::arguments args;
    args.values["--rate"] = host_text(2);
    args.values["--momentum"] = host_text(3);
    std::string why;
    std::vector<float> errors;
    int completed_at = 0;
    std::string note;
    if (tool::set_learning_parameters(args, why)) {
        completed_at = tool::train_with(tool::kernos_stop_rule(), &errors);
        note = tool::learning_parameters_note();
    }
    lab_hand_tool_run(errors.data(), static_cast<int>(errors.size()), completed_at, note.c_str(),
                      why.c_str());
    to_start();
}

} // extern "C"
