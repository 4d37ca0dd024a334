// The page's rate/momentum heat map, one worker's part of it. Each of the
// page's heat-map workers holds the same module as the run's (its main never
// run): it reads the plan the page asks for with the tool's own reader, as
// `kernotool sweep --seeds S --rate R --momentum M` would, then trains the
// cells the page hands it, one at a time, by the tool's own runs, and hands
// back each cell as its row of `kernotool sweep --csv`. The page only deals
// out the cells and gathers the rows (web/heatmap.js, web/heatmap_worker.js).
#include <cstddef>
#include <emscripten.h>
#include <string>
#include <vector>

#include "engine/network_state.h"
#include "sweep.h"
#include "tool_io.h"

// The imports from the worker (web/heatmap_worker.js, Module.kernoHost).
// Which text of the request: 0 the definition's name, 1 the seeds, 2 the
// rates, 3 the momenta (a null pointer when the page gives none).
EM_JS(int, host_sweep_text, (int which, char *to, std::size_t capacity), {
    const text = Module.kernoHost.sweepText(which);
    if (text === null) return 0;
    const bytes = new TextEncoder().encode(text);
    const length = Math.min(bytes.length, capacity - 1);
    HEAPU8.set(bytes.subarray(0, length), to);
    HEAPU8[to + length] = 0;
    return 1;
});
EM_JS(void, host_sweep_plan,
      (int cells, int seeds, const char *rates, const char *momenta, const char *head), {
          Module.kernoHost.sweepPlan(cells, seeds, UTF8ToString(rates), UTF8ToString(momenta),
                                     UTF8ToString(head));
      });
EM_JS(void, host_sweep_refused, (const char *why), {
    Module.kernoHost.sweepRefused(UTF8ToString(why));
});
EM_JS(void, host_sweep_run_done, (), {
    Module.kernoHost.sweepRunDone();
});
EM_JS(void, host_sweep_cell, (int cell, const char *row), {
    Module.kernoHost.sweepCell(cell, UTF8ToString(row));
});

namespace {

kerno::tool::sweep_plan plan;

// A request's text: longer than the capacity is cut, and the tool refuses
// what is left, as it would refuse the whole.
constexpr std::size_t text_capacity = 4096;

bool request_text(int which, std::string &text) {
    std::vector<char> buffer(text_capacity);
    if (host_sweep_text(which, buffer.data(), buffer.size()) == 0) {
        return false;
    }
    text = buffer.data();
    return true;
}

std::string joined(const std::vector<float> &values) {
    std::string text;
    for (float value : values) {
        text += (text.empty() ? "" : ",") + kerno::tool::shortest_decimal(value);
    }
    return text;
}

} // namespace

// Reads the plan and the definition; hands the page the plan (the cells, the
// seeds, the rates and momenta as the CSV writes them, the CSV's head) or
// why it is refused. A definition refused is told in the tool's own message,
// written on standard error, which the worker keeps for the page.
extern "C" EMSCRIPTEN_KEEPALIVE void kerno_sweep_plan() {
    using namespace kerno::tool;
    kerno::reset_network_state();
    std::string definition, seeds, rates, momenta, why;
    request_text(0, definition);
    request_text(1, seeds);
    const bool rates_given = request_text(2, rates);
    const bool momenta_given = request_text(3, momenta);
    plan = sweep_plan{};
    plan.rule = kernos_stop_rule();
    if (!read_sweep_plan(seeds, rates_given ? &rates : nullptr, momenta_given ? &momenta : nullptr,
                         plan, why)) {
        host_sweep_refused(why.c_str());
        return;
    }
    int status = status_ok;
    if (!load_definition_with_targets(definition, "there is nothing to train", status)) {
        host_sweep_refused("");
        return;
    }
    host_sweep_plan(plan.cells(), plan.seeds(), joined(plan.rates).c_str(),
                    joined(plan.momenta).c_str(), grid_csv_head(plan).c_str());
}

// Trains every seed of one cell (momentum-major: cell = momentum index *
// rates + rate index), telling the page after each run, and hands back the
// cell's CSV row. kerno's own rate and momentum are put back after, so that
// nothing later reads the cell's as the run's.
extern "C" EMSCRIPTEN_KEEPALIVE void kerno_sweep_cell(int cell) {
    using namespace kerno::tool;
    if (cell < 0 || cell >= plan.cells()) {
        return;
    }
    std::vector<seed_run> runs;
    for (int seed = 0; seed < plan.seeds(); ++seed) {
        runs.push_back(run_of_plan(plan, cell * plan.seeds() + seed));
        host_sweep_run_done();
    }
    kerno::learn_rate = kerno::program_learn_rate;
    kerno::momentum = kerno::program_momentum;
    host_sweep_cell(cell, grid_csv_rows(runs, plan, cell, cell + 1).c_str());
}
