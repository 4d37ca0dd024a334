// The parameter sweep's figures: per cell of rate and momentum, the
// fraction of seeds that learnt and the median cycles of those that did,
// as text tables, CSV and a heat map (the classic figure of where
// back-propagation learns).
#include "sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "csv.h"
#include "engine/network_state.h"
#include "svg.h"
#include "tool_io.h"

namespace kerno::tool {

namespace {

// The runs are counted from the records and not taken from the plan. The fraction learnt is learnt
// / runs, so a cell whose fraction is written must have at least one run.
struct cell_figures {
    int learnt = 0;
    int runs = 0;
    double median_cycles = 0; // of the runs that learnt; 0 when none did
};

// This needs at least one value, as the indexes for an even count would otherwise fall outside the
// vector; figures_of calls it only for cells where a run learnt. The parameter is a copy, so
// sorting it does not disturb the caller's list.
double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Each run is filed under its own cell number, so the order of the runs does not matter, but every
// number must be below plan.cells(). The cycles are kept in a second vector with the same index,
// because a median needs all of a cell's values at once. Cells without a run keep their zeros.
std::vector<cell_figures> figures_of(const std::vector<seed_run> &runs, const sweep_plan &plan) {
    std::vector<cell_figures> cells(static_cast<std::size_t>(plan.cells()));
    std::vector<std::vector<double>> cycles(cells.size());
    for (const seed_run &run : runs) {
        const auto c = static_cast<std::size_t>(run.cell);
        ++cells[c].runs;
        if (run.completed_at > 0) {
            ++cells[c].learnt;
            cycles[c].push_back(run.completed_at);
        }
    }
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (!cycles[c].empty()) {
            cells[c].median_cycles = median_of(cycles[c]);
        }
    }
    return cells;
}

std::string number(const char *pattern, double value) {
    return format(pattern, value);
}

// A parameter as stored, in the fewest digits that give it back.
std::string parameter(float value) {
    // Tries one digit more each time until the text reads back as the same float. The float
    // nearest to 0.95 prints as 0.9 with one digit, which reads back as another value, and as 0.95
    // with two, which matches. Nine significant digits give back any finite float, so such a value
    // returns from inside the loop.
    for (int digits = 1; digits <= 9; ++digits) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) {
            return text;
        }
    }
    return number("%.9g", static_cast<double>(value));
}

// The seeds are named from the plan and not from the runs, which here repeat the same seeds once
// per cell.
std::string seeds_named(const sweep_plan &plan) {
    return plan.seeds() == 1 ? "seed " + std::to_string(plan.first_seed)
                             : "seeds " + std::to_string(plan.first_seed) + " to " +
                                   std::to_string(plan.last_seed);
}

} // namespace

// A colon anywhere makes the text a range A:B:N; otherwise it is a comma list, and a single value
// is a list of one. The old values are dropped first, and a list refused part way leaves the
// values read so far, so the result may be used only when this returns true.
bool parameter_values(const std::string &text, std::vector<float> &values) {
    values.clear();
    auto one = [](const std::string &word, float &value) {
        char *end = nullptr;
        value = std::strtof(word.c_str(), &end);
        // The end test refuses trailing text such as "0.5x". An empty word needs its own test,
        // because strtof then converts nothing and leaves end on the terminator, as if all had
        // been read. The finite test refuses "inf", "nan" and numbers too large for a float.
        return !word.empty() && *end == '\0' && std::isfinite(value);
    };
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) {
        const std::size_t second = text.find(':', colon + 1);
        float low = 0, high = 0;
        char *end = nullptr;
        // Whatever follows the second colon must be the count alone, so "0:1:5:2" is refused:
        // strtol stops at the third colon.
        const std::string count_text = second == std::string::npos ? "" : text.substr(second + 1);
        const long count = std::strtol(count_text.c_str(), &end, 10);
        // The missing second colon is tested first, since the length of B's text is computed from
        // its position. A count of 1 is accepted only when both ends are equal, as one value
        // cannot include two different ends.
        if (second == std::string::npos || !one(text.substr(0, colon), low) ||
            !one(text.substr(colon + 1, second - colon - 1), high) || count_text.empty() ||
            *end != '\0' || count < 1 || count > 200 || (count == 1 && low != high)) {
            return false;
        }
        // Evenly spaced between the ends as written (0:0.95:20 steps by
        // 0.05), each value written to 12 digits and read as the float
        // nearest to it, as a list of those numbers would be.
        const double from = std::strtod(text.substr(0, colon).c_str(), nullptr);
        // The ends are read again as doubles because low and high are already rounded to float:
        // 0.95 as a float is about 0.949999988, and that error would show in the twelve digits
        // written below.
        const double to = std::strtod(text.substr(colon + 1, second - colon - 1).c_str(), nullptr);
        for (long k = 0; k < count; ++k) {
            // A count of 1 would divide 0 by 0, so it takes the start of the range, which equals
            // the end.
            const double at =
                count == 1 ? 0.0 : static_cast<double>(k) / static_cast<double>(count - 1);
            char written[32];
            // Twelve digits drop the rounding noise of the double arithmetic. In 0:0.95:20 the
            // step is 0.95 / 19, so the second value is written as 0.05 and becomes the same float
            // as a typed 0.05.
            std::snprintf(written, sizeof written, "%.12g", from + (to - from) * at);
            values.push_back(std::strtof(written, nullptr));
        }
        return true;
    }
    // The loop ends only by returning, at a refused word or after the last one. An empty word, as
    // in "0.1,,1", is refused by the check on each word.
    for (std::size_t from = 0;;) {
        const std::size_t comma = text.find(',', from);
        float value = 0;
        // For the last word comma is npos, and substr cuts the oversized length to the end of the
        // text. The size is tested before the value is added, so 200 values pass and the 201st is
        // refused.
        if (!one(text.substr(from, comma - from), value) || values.size() == 200) {
            return false;
        }
        values.push_back(value);
        if (comma == std::string::npos) {
            return true;
        }
        from = comma + 1;
    }
}

bool read_sweep_plan(const std::string &seeds, const std::string *rates, const std::string *momenta,
                     sweep_plan &plan, std::string &why) {
    // A dash decides between the two forms: without one the whole text must be a single seed,
    // which then serves as both first and last.
    const std::size_t dash = seeds.find('-');
    long first = 0, last = 0;
    const bool one_seed = dash == std::string::npos && whole_number(seeds, 0, 65535, first);
    last = first;
    // The order of these tests matters: first must have been read before it can be the lower bound
    // for last, and that bound is what enforces A <= B.
    if (!one_seed &&
        (dash == std::string::npos || !whole_number(seeds.substr(0, dash), 0, 65535, first) ||
         !whole_number(seeds.substr(dash + 1), first, 65535, last))) {
        why = "sweep needs --seeds A-B with 0 <= A <= B <= 65535, or one seed";
        return false;
    }
    // From here on the plan is changed in place, so after a later refusal it is partly filled and
    // must not be run.
    plan.first_seed = static_cast<int>(first);
    plan.last_seed = static_cast<int>(last);
    // The run's current rate and momentum stand in for an option that was not given;
    // parameter_values replaces them when one was.
    plan.rates = {learn_rate};
    plan.momenta = {momentum};
    // Each rate is tested beside program_momentum, and each momentum below beside
    // program_learn_rate, so the verdict on one option does not depend on the values of the other.
    if (rates != nullptr && (!parameter_values(*rates, plan.rates) ||
                             !std::all_of(plan.rates.begin(), plan.rates.end(), [](float rate) {
                                 return learning_parameters_admitted(rate, program_momentum);
                             }))) {
        why = "--rate takes a rate, a list R1,R2,... or A:B:N (N values from A to B), each above "
              "0 and at most 16, at most 200 of them";
        return false;
    }
    if (momenta != nullptr &&
        (!parameter_values(*momenta, plan.momenta) ||
         !std::all_of(plan.momenta.begin(), plan.momenta.end(), [](float value) {
             return learning_parameters_admitted(program_learn_rate, value);
         }))) {
        why = "--momentum takes a value, a list M1,M2,... or A:B:N (N values from A to B), each "
              "from 0 up to, not including, 1, at most 200 of them";
        return false;
    }
    // The product is widened before multiplying because it can exceed an int: 200 rates by 200
    // momenta over 65536 seeds would be 2,621,440,000 runs.
    if (static_cast<long long>(plan.cells()) * plan.seeds() > 10000000) {
        why = "sweep makes at most 10000000 runs (cells times seeds)";
        return false;
    }
    return true;
}

std::string grid_summary(const std::vector<seed_run> &runs, const std::string &definition,
                         const sweep_plan &plan) {
    const std::vector<cell_figures> cells = figures_of(runs, plan);
    std::string text = definition + ": " + seeds_named(plan) + " at " +
                       std::to_string(plan.rates.size()) + " rate" +
                       (plan.rates.size() == 1 ? "" : "s") + " x " +
                       std::to_string(plan.momenta.size()) + " momentum value" +
                       (plan.momenta.size() == 1 ? "" : "s") + ", " + std::to_string(runs.size()) +
                       (runs.size() == 1 ? " run\n" : " runs\n");
    const std::string differences = differences_from_kerno(plan.rule);
    if (!differences.empty()) {
        text += "not kerno's run: " + differences + "\n";
    }
    text += "(kerno's own run: rate 0.5, momentum 0.9)\n";
    // Both tables share this layout, and cell_text alone decides which figure of a cell is shown.
    // The fields are padded to 6 characters after a blank; a longer parameter is not cut to that
    // width but pushes the rest of its line to the right.
    auto table = [&](const std::string &title, auto cell_text) {
        text += title + " (rows: momentum, columns: rate)\n";
        char field[32];
        std::snprintf(field, sizeof field, "%8s |", "");
        text += field;
        for (float rate : plan.rates) {
            std::snprintf(field, sizeof field, " %6s", parameter(rate).c_str());
            text += field;
        }
        text += "\n";
        for (std::size_t m = 0; m < plan.momenta.size(); ++m) {
            std::snprintf(field, sizeof field, "%8s |", parameter(plan.momenta[m]).c_str());
            text += field;
            for (std::size_t r = 0; r < plan.rates.size(); ++r) {
                // The index follows the plan's cell order, in which all rates of one momentum lie
                // side by side.
                std::snprintf(field, sizeof field, " %6s",
                              cell_text(cells[m * plan.rates.size() + r]).c_str());
                text += field;
            }
            text += "\n";
        }
    };
    table("seeds that learnt, of " + std::to_string(plan.seeds()),
          [](const cell_figures &cell) { return std::to_string(cell.learnt); });
    // The dash is needed because median_cycles is 0 when no seed learnt, which would read as
    // learning at once.
    table("median cycles to learn, of the seeds that learnt (-: none did)",
          [](const cell_figures &cell) {
              return cell.learnt == 0 ? std::string("-") : number("%g", cell.median_cycles);
          });
    return text;
}

std::string grid_csv_head(const sweep_plan &plan) {
    std::string csv;
    const std::string differences = differences_from_kerno(plan.rule);
    if (!differences.empty()) {
        csv += "# not kerno's run: " + differences + "\n";
    }
    return csv + csv_row({"rate", "momentum", "seeds", "learnt", "fraction learnt",
                          "median cycles to learn"});
}

std::string grid_csv_rows(const std::vector<seed_run> &runs, const sweep_plan &plan, int first_cell,
                          int end_cell) {
    // Figures are made for the whole plan even when only some cells are asked for, so that
    // run.cell can index them directly. Cells outside the range may have no runs and are not read.
    const std::vector<cell_figures> cells = figures_of(runs, plan);
    std::string csv;
    for (int c = first_cell; c < end_cell; ++c) {
        const cell_figures &cell = cells[static_cast<std::size_t>(c)];
        const auto rates = static_cast<int>(plan.rates.size());
        // Remainder and quotient undo the cell numbering: with 3 rates, cell 7 has rate index 1
        // and momentum index 2. The fraction divides by the cell's own runs, which is why runs
        // must hold every run of the cells in the range.
        csv += csv_row({parameter(plan.rates[static_cast<std::size_t>(c % rates)]),
                        parameter(plan.momenta[static_cast<std::size_t>(c / rates)]),
                        std::to_string(cell.runs), std::to_string(cell.learnt),
                        number("%g", static_cast<double>(cell.learnt) / cell.runs),
                        cell.learnt == 0 ? "" : number("%g", cell.median_cycles)});
    }
    return csv;
}

std::string grid_csv(const std::vector<seed_run> &runs, const sweep_plan &plan) {
    return grid_csv_head(plan) + grid_csv_rows(runs, plan, 0, plan.cells());
}

std::string grid_svg(const std::vector<seed_run> &runs, const std::string &definition,
                     const sweep_plan &plan) {
    const std::vector<cell_figures> cells = figures_of(runs, plan);
    const double width = 800, height = 600;
    const double left = 90, right = 130, top = 80, bottom = 80;
    const double plot_width = width - left - right, plot_height = height - top - bottom;
    const auto columns = static_cast<double>(plan.rates.size());
    const auto rows = static_cast<double>(plan.momenta.size());
    // The plot is 580 by 440 units, so 20 rates by 20 momenta give cells of 29 by 22. Columns and
    // rows follow the order of the plan's lists and are equal in size whatever the distance
    // between the values.
    const double cell_width = plot_width / columns, cell_height = plot_height / rows;
    // Fraction learnt from white (none) to deep blue (all); the cycles are
    // written in each cell when it is large enough to hold them.
    auto fill = [](double fraction) {
        // Each channel moves in a straight line from 255 to its full value. Half of the seeds
        // learnt gives 135.5, 159.5 and 207.5, rounded to rgb(136,160,208).
        const auto channel = [&](double full) {
            return std::to_string(static_cast<int>(std::lround(255 - (255 - full) * fraction)));
        };
        return "rgb(" + channel(16) + "," + channel(64) + "," + channel(160) + ")";
    };
    // When either side is too small, all cells go without numbers, and the line under the title
    // points to the tooltips instead.
    const bool labelled = cell_width >= 26 && cell_height >= 13;
    // The size follows the height of low cells, so a row 13 units high gets text of 9.1.
    const double label_size = std::min(11.0, cell_height * 0.7);

    svg::document picture(width, height, 13);
    picture.add(svg::text(400, 28, 0)
                    .set("text-anchor", "middle")
                    .set("font-size", 17)
                    .holding("Where " + definition + " learns: " + seeds_named(plan) +
                             " at each rate and momentum"));
    picture.add(svg::text(400, 50, 0)
                    .set("text-anchor", "middle")
                    .holding(std::string("colour: fraction of seeds that learnt; number: median "
                                         "cycles of those that did, rounded") +
                             (labelled ? "" : " (hover over a cell)")));
    const std::string differences = differences_from_kerno(plan.rule);
    if (!differences.empty()) {
        picture.add(svg::text(400, 68, 0)
                        .set("text-anchor", "middle")
                        .set("fill", "#a00000")
                        .holding("not kerno's run: " + differences));
    }
    for (std::size_t m = 0; m < plan.momenta.size(); ++m) {
        // The lowest momentum at the bottom.
        const double y = top + plot_height - cell_height * static_cast<double>(m + 1);
        // A cell's y is its upper edge, which is why the row above uses m + 1: for m = 0 the lower
        // edge then rests on the bottom of the plot.
        for (std::size_t r = 0; r < plan.rates.size(); ++r) {
            const cell_figures &cell = cells[m * plan.rates.size() + r];
            const double x = left + cell_width * static_cast<double>(r);
            const double fraction = static_cast<double>(cell.learnt) / cell.runs;
            const std::string median =
                cell.learnt == 0 ? std::string() : number("%g", cell.median_cycles);
            // The data attributes carry the cell's figures apart from the tooltip's wording, and
            // data-median is empty when no seed learnt. Two decimals are kept because cell sizes
            // are often not whole: seven rates make columns of 580 / 7, about 82.86.
            picture.add(svg::element("rect")
                            .set("class", "cell")
                            .set("data-rate", parameter(plan.rates[r]))
                            .set("data-momentum", parameter(plan.momenta[m]))
                            .set("data-learnt", cell.learnt)
                            .set("data-median", median)
                            .set("x", x, 2)
                            .set("y", y, 2)
                            .set("width", cell_width, 2)
                            .set("height", cell_height, 2)
                            .set("fill", fill(fraction))
                            .set("stroke", "white")
                            .set("stroke-width", "0.5")
                            .titled("rate " + parameter(plan.rates[r]) + ", momentum " +
                                    parameter(plan.momenta[m]) + ": " +
                                    std::to_string(cell.learnt) + " of " +
                                    std::to_string(cell.runs) + " learnt, " +
                                    (cell.learnt == 0 ? std::string("none learnt")
                                                      : "median " + median + " cycles")));
            // The y of SVG text is its baseline, so 0.35 of the font size is added to bring the
            // digits to the middle of the cell. The number turns white once more than half of the
            // seeds learnt, as the fill is then too dark for black.
            if (labelled && cell.learnt > 0) {
                picture.add(
                    svg::text(x + cell_width / 2, y + cell_height / 2 + label_size * 0.35, 2)
                        .set("text-anchor", "middle")
                        .set("font-size", label_size, 1)
                        .set("fill", fraction > 0.5 ? "white" : "black")
                        .holding(number("%.0f", cell.median_cycles)));
            }
            // The comparison is exact, so only a cell holding the very same two floats is marked.
            // That works for ranges because parameter_values rounds each step to the float a typed
            // number would give.
            if (plan.rates[r] == program_learn_rate && plan.momenta[m] == program_momentum) {
                // Inset by 1 with a stroke of 2, the frame stays within its cell, where the fill
                // of cells drawn later does not cover it. With 200 momenta a row is 2.2 high, so
                // the inset height is still above zero. Having no fill, the frame leaves the
                // colour visible and the cell's own tooltip in reach.
                picture.add(svg::rect(x + 1, y + 1, cell_width - 2, cell_height - 2, 2)
                                .set("class", "kerno")
                                .set("fill", "none")
                                .set("stroke", "#d06000")
                                .set("stroke-width", "2")
                                .titled("kerno's rate and momentum"));
            }
        }
    }
    // Axes: every value when they fit, else every other (or fewer).
    const std::size_t rate_step =
        std::max<std::size_t>(1, static_cast<std::size_t>(42 / cell_width) + 1);
    // The step puts labels more than 42 units apart: 10 rates have columns of 58 and are all
    // labelled, while 20 have columns of 29, so 42 / 29 + 1 = 2 labels every other one.
    for (std::size_t r = 0; r < plan.rates.size(); r += rate_step) {
        picture.add(
            svg::text(left + cell_width * (static_cast<double>(r) + 0.5), top + plot_height + 18, 2)
                .set("text-anchor", "middle")
                .set("font-size", 11)
                .holding(parameter(plan.rates[r])));
    }
    // The same rule for rows, with 14 units as the least distance: 40 momenta make rows of 11, so
    // every second one is labelled, 22 units apart.
    const std::size_t momentum_step =
        std::max<std::size_t>(1, static_cast<std::size_t>(14 / cell_height) + 1);
    for (std::size_t m = 0; m < plan.momenta.size(); m += momentum_step) {
        picture.add(svg::text(left - 6,
                              top + plot_height - cell_height * (static_cast<double>(m) + 0.5) + 4,
                              2)
                        .set("text-anchor", "end")
                        .set("font-size", 11)
                        .holding(parameter(plan.momenta[m])));
    }
    picture.add(svg::text(left + plot_width / 2, height - 30)
                    .set("text-anchor", "middle")
                    .holding("learning rate"));
    picture.add(svg::vertical_text("24", top + plot_height / 2).holding("momentum"));
    // The colour key: fraction learnt from 0 to 1, bottom to top.
    const double key_x = left + plot_width + 40;
    // Ten strips of 44 units, each coloured for the middle of its tenth, from 0.05 at the bottom
    // to 0.95 at the top. They use the same fill function as the cells, so key and map cannot
    // drift apart.
    for (int step = 0; step < 10; ++step) {
        picture.add(svg::rect(key_x, top + plot_height - plot_height / 10 * (step + 1), 20,
                              plot_height / 10, 2)
                        .set("fill", fill((step + 0.5) / 10))
                        .empty());
    }
    // The ticks stand at 0, 0.25, 0.5, 0.75 and 1; the 4 added to y lowers the baseline so that
    // each number is centred on its level.
    for (int tick = 0; tick <= 4; ++tick) {
        picture.add(svg::text(key_x + 26, top + plot_height - plot_height * tick / 4 + 4, 2)
                        .set("font-size", 11)
                        .holding(number("%g", tick / 4.0)));
    }
    picture.add(svg::text(key_x + 10, top - 10)
                    .set("text-anchor", "middle")
                    .set("font-size", 11)
                    .holding("learnt"));
    return picture.finish();
}

} // namespace kerno::tool
