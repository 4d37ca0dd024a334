// The training run of curve and sweep, and the learning curve as CSV and as
// an SVG chart.
#include "curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "csv.h"
#include "engine/forward_pass.h"
#include "engine/network_state.h"
#include "engine/training_loop.h"
#include "exact/extended.h"
#include "svg.h"
#include "tool_io.h"

namespace kerno::tool {

namespace {

// A "nice" step (1, 2 or 5 times a power of ten) giving about `count` ticks.
double tick_step(double range, int count) {
    // Works by example: 10000 cycles in about 8 ticks give raw 1250 and power 1000; 1 * 1000 is
    // below raw, so the step is 2 * 1000 = 2000. Taking the first factor that reaches raw means
    // the step is rounded up, so there are rarely more ticks than asked for.
    const double raw = range / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw) {
            return factor * power;
        }
    }
    // Factor 10 normally reaches raw, so this return matters when rounding in log10 or pow leaves
    // 10 * power just under it.
    return 10.0 * power;
}

// Indexed modulo the number of entries, so a ninth curve takes the first colour again.
const char *const curve_colours[] = {"#0050a0", "#d06000", "#208020", "#a02080",
                                     "#606060", "#008080", "#a0a000", "#802000"};

std::string outcome(const curve &each, const stop_rule &rule) {
    return each.completed_at > 0 ? "completed at " + std::to_string(each.completed_at) + " cycles"
                                 : "not learnt in " + std::to_string(rule.cycles) + " cycles";
}

// A long curve drawn point by point is megabytes no chart can show: keep at
// most two points per pixel column, its lowest and its highest in cycle
// order, so that a one-cycle spike still shows at full height.
std::vector<std::pair<double, double>>
thinned_to_columns(const std::vector<std::pair<double, double>> &points) {
    std::vector<std::pair<double, double>> kept;
    // Points must come in ascending x, since a column is a stretch of neighbours with the same
    // whole part of x. The points (80.2, 5), (80.5, 9), (80.9, 1) share column 80 and leave (80.5,
    // 9) and then (80.9, 1).
    for (std::size_t k = 0; k < points.size();) {
        const double column = std::floor(points[k].first);
        std::size_t low = k, high = k, end = k;
        for (; end < points.size() && std::floor(points[end].first) == column; ++end) {
            // Strict comparisons keep the earliest of equal values, so a flat column ends with low
            // == high and yields one point, not the same point twice.
            low = points[end].second < points[low].second ? end : low;
            high = points[end].second > points[high].second ? end : high;
        }
        kept.push_back(points[std::min(low, high)]);
        if (low != high) {
            kept.push_back(points[std::max(low, high)]);
        }
        // The first point always matches its own column, so end is past k here and the loop moves
        // on.
        k = end;
    }
    return kept;
}

} // namespace

// The pattern must consume exactly one double, which is why callers cast floats first; text beyond
// 63 characters is cut off.
std::string format(const char *pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

stop_rule kernos_stop_rule() {
    return stop_rule{num_of_learn_cycles, stopping_error};
}

// Copies the whole tables, not just the first count rows, so copying them back restores the state
// exactly. The name is left for the caller to set.
void keep_examples(example_set &set) {
    set.count = num_of_train_egs;
    std::memcpy(set.inputs, i, sizeof set.inputs);
    std::memcpy(set.targets, t, sizeof set.targets);
}

// Lends the engine's state to the other examples: save, swap in, run forward, measure, put back.
// The weights are not touched, so it can be called between training cycles. The buffers are static
// and shared by all calls, so one call must finish before another begins.
float error_on(const example_set &set) {
    static example_set own; // the training examples, put back after
    static float hidden[example_rows][node_slots], outputs[example_rows][node_slots];
    keep_examples(own);
    std::memcpy(hidden, h, sizeof hidden);
    std::memcpy(outputs, o, sizeof outputs);
    num_of_train_egs = set.count;
    std::memcpy(i, set.inputs, sizeof set.inputs);
    std::memcpy(t, set.targets, sizeof set.targets);
    forward_pass_all_examples();
    // Must come after the forward pass and before the restore, while the swapped-in targets and
    // their activations are still in the state.
    const float measured = calc_error();
    num_of_train_egs = own.count;
    std::memcpy(i, own.inputs, sizeof own.inputs);
    std::memcpy(t, own.targets, sizeof own.targets);
    // The forward pass overwrote the activations as well; without this, a later example_error
    // would compare the training targets with outputs of the other examples.
    std::memcpy(h, hidden, sizeof hidden);
    std::memcpy(o, outputs, sizeof outputs);
    return measured;
}

// Reads whatever the last forward pass left in the activations, so call it before they are
// overwritten. The squares are neither halved nor averaged: two output nodes each 0.5 off give
// 0.25 + 0.25 = 0.5. An empty output range gives 0.
float example_error(int example) {
    float sum = 0.0f;
    for (int node = first_node_in_output; node <= last_node_in_output; ++node) {
        const extended difference =
            static_cast<extended>(o[example][node]) - static_cast<extended>(t[example][node]);
        // The sum goes back to float after every node, so the order of the nodes and this rounding
        // are part of the result; one sum kept in extended could differ in the last digits.
        sum = round_running_sum(difference * difference + static_cast<extended>(sum));
    }
    return canonical(sum);
}

// Cycles count from 1, which leaves 0 free to mean not learnt; a limit of 0 or less runs nothing
// and returns 0.
int train_with(const stop_rule &rule, std::vector<float> *errors, cycle_watch *watch) {
    for (int cycle = 1; cycle <= rule.cycles; ++cycle) {
        if (watch != nullptr) {
            watch->before_cycle();
        }
        // The result goes into the engine's shared error variable, not a local one, so the state
        // holds the latest cycle's error when the watch is called and after the return.
        error = learning_cycle();
        if (watch != nullptr) {
            // Called before the stop test, so the watch sees the completing cycle too, and what it
            // gathers per cycle stays as long as errors.
            watch->after_cycle();
        }
        if (errors != nullptr) {
            errors->push_back(error);
        }
        // A NaN error fails this comparison, so such a run goes on to the cycle limit and counts
        // as not learnt.
        if (error < rule.stop) { // strictly, as kerno: equal goes on
            return cycle;
        }
    }
    return 0;
}

// Each part adds a separator only when text precedes it: 500 cycles and a stop of 0.1 give "at
// most 500 cycles (kerno: 10000), stopping error 0.1 (kerno: 0.2)". Both outputs use an empty
// result to leave their notice out.
std::string differences_from_kerno(const stop_rule &rule) {
    std::string text;
    if (rule.cycles != num_of_learn_cycles) {
        text += "at most " + std::to_string(rule.cycles) +
                " cycles (kerno: " + std::to_string(num_of_learn_cycles) + ")";
    }
    if (rule.stop != stopping_error) {
        text += (text.empty() ? "" : ", ") + std::string("stopping error ") +
                format("%g", static_cast<double>(rule.stop)) + " (kerno: 0.2)";
    }
    // Comes from the network state rather than from the rule, so the state must still hold the
    // run's parameters when the CSV or chart is made.
    const std::string learning = learning_parameters_note();
    if (!learning.empty()) {
        text += (text.empty() ? "" : ", ") + learning;
    }
    return text;
}

std::string curve_csv(const std::vector<curve> &curves, const chart &about) {
    std::string csv;
    const std::string differences = differences_from_kerno(about.rule);
    if (!differences.empty()) {
        csv += "# not kerno's run: " + differences + "\n";
    }
    // Columns: each curve's error, then its held-out error and its
    // examples' errors when drawn.
    std::vector<std::string> heading = {"cycle"};
    // Pointers into curves, pushed in step with the headings; a new column needs both pushes at
    // the same place, or values land under the wrong heading.
    std::vector<const std::vector<float> *> columns;
    for (const curve &each : curves) {
        const std::string of = curves.size() == 1 ? "" : " " + each.label;
        heading.push_back(csv_text("error" + of));
        columns.push_back(&each.errors);
        if (!each.held_out.empty()) {
            heading.push_back(csv_text("held-out error" + of));
            columns.push_back(&each.held_out);
        }
        for (std::size_t k = 0; k < each.per_example.size(); ++k) {
            heading.push_back(csv_text("error of example " + std::to_string(k + 1) + of));
            columns.push_back(&each.per_example[k]);
        }
    }
    csv += csv_row(heading);
    std::size_t longest = 0;
    for (const curve &each : curves) {
        // Only the training errors set the number of rows; the other columns have one value per
        // cycle and so should not be longer.
        longest = std::max(longest, each.errors.size());
    }
    for (std::size_t k = 0; k < longest; ++k) {
        csv += std::to_string(k + 1);
        for (const std::vector<float> *column : columns) {
            csv += ",";
            // A curve that stopped earlier leaves its field empty, but the comma stays so that
            // columns line up: with runs of 3 and 5 cycles, row 4 reads like "4,,0.3".
            if (k < column->size()) {
                csv += format("%.9g", static_cast<double>((*column)[k]));
            }
        }
        csv += "\n";
    }
    return csv;
}

// Collects every line first, because both axes are scaled to all of them, then draws from back to
// front: grid, axes, threshold, curves and legend. SVG paints in document order, so moving a step
// changes what covers what.
std::string curve_svg(const std::vector<curve> &curves, const chart &about) {
    const double width = 800, height = 480;
    const double left = 80, right = 24, top = 70, bottom = 60;
    const double plot_width = width - left - right, plot_height = height - top - bottom;
    const double threshold = static_cast<double>(about.rule.stop);
    // Every line drawn: each curve's training error, then its held-out
    // error (dashed) and its examples' errors (thin), in the curve's colour.
    struct series {
        // Points into the caller's curves, which outlive the drawing.
        const std::vector<float> *values;
        std::string colour;
        const char *width;
        const char *dashes; // empty: solid
        std::string label;
    };
    std::vector<series> lines;
    const std::size_t colour_count = sizeof curve_colours / sizeof *curve_colours;
    const bool more_per_curve = std::any_of(curves.begin(), curves.end(), [](const curve &each) {
        return !each.held_out.empty() || !each.per_example.empty();
    });
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const curve &each = curves[c];
        const std::string of = curves.size() == 1 ? "" : each.label + ": ";
        const std::string colour = curve_colours[c % colour_count];
        lines.push_back({&each.errors, colour, "1.5", "",
                         curves.size() > 1 && !more_per_curve
                             ? each.label + ": " + outcome(each, about.rule)
                             : of + "training error"});
        if (!each.held_out.empty()) {
            lines.push_back({&each.held_out, colour, "1.5", "5 3",
                             of + "held-out error (" + about.held_out + ")"});
        }
        for (std::size_t k = 0; k < each.per_example.size(); ++k) {
            lines.push_back({&each.per_example[k],
                             curves.size() == 1 ? curve_colours[(k + 1) % colour_count] : colour,
                             "0.8", "", of + "example " + std::to_string(k + 1)});
        }
    }
    // Starting at 1 keeps the cycle axis usable when no cycle ran.
    std::size_t longest = 1;
    // Starting above the threshold keeps its line inside the plot even when all errors are lower.
    double highest = threshold * 1.5;
    double lowest = threshold;
    for (const series &drawn : lines) {
        longest = std::max(longest, drawn.values->size());
        for (float e : *drawn.values) {
            if (std::isfinite(e)) {
                highest = std::max(highest, static_cast<double>(e));
                // Zero has no logarithm, so it must not become the lower end of the log scale.
                if (e > 0.0f) {
                    lowest = std::min(lowest, static_cast<double>(e));
                }
            }
        }
    }
    // The error axis: linear from 0, or by decades on a log scale.
    double y_bottom = 0, y_top = 0, y_step = 0;
    if (about.log_axis) {
        y_bottom = std::floor(std::log10(lowest));
        // At least one decade, so that y_of never divides by zero. Errors from 0.02 to 3 give an
        // axis from -2 to 1, that is 0.01 to 10.
        y_top = std::max(y_bottom + 1, std::ceil(std::log10(highest)));
        y_step = std::ceil((y_top - y_bottom) / 8);
    } else {
        y_step = tick_step(highest, 5);
        // Rounds up to a whole step: a highest error of 1.3 gives a step of 0.5 and a top of 1.5.
        y_top = std::ceil(highest / y_step) * y_step;
    }
    // The cycle axis: whole cycles only, at least one.
    const auto cycles = static_cast<double>(longest);
    // For 750 cycles the step is 100 and the axis ends at 800; for 3 cycles the step of 0.5 is
    // raised to 1.
    const double x_step = std::max(1.0, tick_step(cycles, 8));
    const double x_right = std::max(1.0, std::ceil(cycles / x_step) * x_step);
    auto x_of = [&](double cycle) { return left + plot_width * cycle / x_right; };
    auto y_of = [&](double value) {
        const double v = about.log_axis ? std::log10(value) : value;
        // SVG's y grows downwards, so the fraction is turned round: y_bottom lands at the lower
        // edge of the plot.
        return top + plot_height * (1.0 - (v - y_bottom) / (y_top - y_bottom));
    };
    // Guards y_of: a value that fails here has no place on the axis.
    auto plotted = [&](float e) { return std::isfinite(e) && (!about.log_axis || e > 0.0f); };

    svg::document picture(800, 480, 13);
    std::string title =
        (curves.size() == 1 ? "Learning curve of " : "Learning curves of ") + about.definition;
    if (curves.size() == 1) {
        title += ": " + outcome(curves[0], about.rule);
    }
    picture.add(
        svg::text(400, 28).set("text-anchor", "middle").set("font-size", 17).holding(title));
    const std::string differences = differences_from_kerno(about.rule);
    if (!differences.empty()) {
        picture.add(svg::text(400, 50)
                        .set("text-anchor", "middle")
                        .set("fill", "#a00000")
                        .holding("not kerno's run: " + differences));
    }
    // Grid and ticks.
    std::vector<double> error_ticks;
    // The half step of slack keeps the last tick when repeated addition overshoots y_top slightly.
    // On the log scale, value is an exponent.
    for (double value = y_bottom; value <= y_top + y_step / 2; value += y_step) {
        error_ticks.push_back(about.log_axis ? std::pow(10.0, value) : value);
        // Few decades: 2 and 5 times each power of ten as well.
        if (about.log_axis && y_top - y_bottom <= 2 && value < y_top) {
            error_ticks.push_back(2 * std::pow(10.0, value));
            error_ticks.push_back(5 * std::pow(10.0, value));
        }
    }
    for (double at : error_ticks) {
        const double y = y_of(at);
        picture.add(svg::line(left, y, left + plot_width, y).set("stroke", "#e0e0e0").empty());
        picture.add(svg::text(left - 8, y + 4).set("text-anchor", "end").holding(format("%g", at)));
    }
    for (double cycle = 0; cycle <= x_right + x_step / 2; cycle += x_step) {
        const double x = x_of(cycle);
        picture.add(svg::line(x, top + plot_height, x, top + plot_height + 5)
                        .set("stroke", "black")
                        .empty());
        picture.add(svg::text(x, top + plot_height + 20)
                        .set("text-anchor", "middle")
                        .holding(format("%g", cycle)));
    }
    picture.add(svg::line(left, top, left, top + plot_height).set("stroke", "black").empty());
    picture.add(svg::line(left, top + plot_height, left + plot_width, top + plot_height)
                    .set("stroke", "black")
                    .empty());
    picture.add(svg::text(left + plot_width / 2, height - 15)
                    .set("text-anchor", "middle")
                    .holding("learning cycle"));
    picture.add(
        svg::vertical_text("20", top + plot_height / 2)
            .holding(std::string("summed squared error") + (about.log_axis ? " (log scale)" : "")));
    // The stopping threshold, labelled below its line where the curve of a
    // run that goes on never is, or above it when the axis is too near.
    const double threshold_y = y_of(threshold);
    picture.add(svg::line(left, threshold_y, left + plot_width, threshold_y)
                    .set("stroke", "#c00000")
                    .set("stroke-dasharray", "6 4")
                    .empty());
    // On an axis from 0 to 1.5, a threshold of 0.2 lies about 47 pixels above the bottom and is
    // labelled below; on one from 0 to 5 it lies 14 above, so the label goes over the line.
    const bool room_below = top + plot_height - threshold_y > 24;
    picture.add(svg::text(left + 6, threshold_y + (room_below ? 16 : -6))
                    .set("fill", "#c00000")
                    .holding("stopping error " + format("%g", threshold)));
    // The curves; a non-finite error (or, on the log scale, 0) breaks the line,
    // and a lone point gets a dot so that it shows. Every cycle stays in the
    // CSV; the chart thins a curve longer than two points per pixel column.
    for (std::size_t c = 0; c < lines.size(); ++c) {
        const series &drawn = lines[c];
        const std::string &colour = drawn.colour;
        auto styled = [&](svg::element shape) {
            shape.set("stroke", colour).set("stroke-width", drawn.width);
            if (drawn.dashes[0] != '\0') {
                shape.set("stroke-dasharray", drawn.dashes);
            }
            return shape;
        };
        std::vector<std::pair<double, double>> run;
        // Draws the unbroken stretch gathered so far and empties it; an empty stretch draws
        // nothing, so several gaps in a row do no harm.
        auto flush = [&] {
            if (run.size() == 1) {
                picture.add(svg::circle(run[0].first, run[0].second)
                                .set("r", 3)
                                .set("fill", colour)
                                .empty());
            } else if (run.size() > 1) {
                // The test is on the whole series, not this stretch: the plot is 696 pixels wide,
                // so thinning starts above 1392 cycles.
                if (drawn.values->size() > 2 * static_cast<std::size_t>(plot_width)) {
                    run = thinned_to_columns(run);
                }
                picture.add(styled(svg::element("polyline").set("fill", "none"))
                                .set("points", svg::points(run))
                                .empty());
            }
            run.clear();
        };
        const std::vector<float> &errors = *drawn.values;
        for (std::size_t k = 0; k < errors.size(); ++k) {
            if (!plotted(errors[k])) {
                flush();
                continue;
            }
            // The first error belongs to cycle 1, so position 0 on the axis stays free of points.
            run.emplace_back(x_of(static_cast<double>(k + 1)),
                             y_of(static_cast<double>(errors[k])));
        }
        // The last stretch has no gap after it to trigger drawing.
        flush();
        if (lines.size() > 1) { // a legend, top right inside the plot
            const double y = top + 16 + 18 * static_cast<double>(c);
            picture.add(
                styled(svg::line(left + plot_width - 26, y - 4, left + plot_width - 4, y - 4))
                    .empty());
            picture.add(svg::text(left + plot_width - 32, y)
                            .set("text-anchor", "end")
                            .holding(drawn.label));
        }
    }
    return picture.finish();
}

} // namespace kerno::tool
