// The training run of curve and sweep, and the learning curve as CSV and as
// an SVG chart.
#include "curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/network_state.h"
#include "engine/training_loop.h"
#include "svg.h"

namespace kerno::tool {

namespace {

// A "nice" step (1, 2 or 5 times a power of ten) giving about `count` ticks.
double tick_step(double range, int count) {
    const double raw = range / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw) {
            return factor * power;
        }
    }
    return 10.0 * power;
}

const char *const curve_colours[] = {"#0050a0", "#d06000", "#208020", "#a02080",
                                     "#606060", "#008080", "#a0a000", "#802000"};

std::string outcome(const curve &each, const stop_rule &rule) {
    return each.completed_at > 0 ? "completed at " + std::to_string(each.completed_at) + " cycles"
                                 : "not learnt in " + std::to_string(rule.cycles) + " cycles";
}

} // namespace

std::string format(const char *pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

stop_rule kernos_stop_rule() {
    return stop_rule{num_of_learn_cycles, stopping_error};
}

int train_with(const stop_rule &rule, std::vector<float> *errors) {
    for (int cycle = 1; cycle <= rule.cycles; ++cycle) {
        error = learning_cycle();
        if (errors != nullptr) {
            errors->push_back(error);
        }
        if (error < rule.stop) { // strictly, as kerno: equal goes on
            return cycle;
        }
    }
    return 0;
}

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
    return text;
}

std::string curve_csv(const std::vector<curve> &curves, const chart &about) {
    std::string csv;
    const std::string differences = differences_from_kerno(about.rule);
    if (!differences.empty()) {
        csv += "# not kerno's run: " + differences + "\n";
    }
    csv += "cycle";
    for (const curve &each : curves) {
        csv += curves.size() == 1 ? ",error" : ",error " + each.label;
    }
    csv += "\n";
    std::size_t longest = 0;
    for (const curve &each : curves) {
        longest = std::max(longest, each.errors.size());
    }
    for (std::size_t k = 0; k < longest; ++k) {
        csv += std::to_string(k + 1);
        for (const curve &each : curves) {
            csv += ",";
            if (k < each.errors.size()) {
                csv += format("%.9g", static_cast<double>(each.errors[k]));
            }
        }
        csv += "\n";
    }
    return csv;
}

std::string curve_svg(const std::vector<curve> &curves, const chart &about) {
    const double width = 800, height = 480;
    const double left = 80, right = 24, top = 70, bottom = 60;
    const double plot_width = width - left - right, plot_height = height - top - bottom;
    const double threshold = static_cast<double>(about.rule.stop);
    std::size_t longest = 1;
    double highest = threshold * 1.5;
    double lowest = threshold;
    for (const curve &each : curves) {
        longest = std::max(longest, each.errors.size());
        for (float e : each.errors) {
            if (std::isfinite(e)) {
                highest = std::max(highest, static_cast<double>(e));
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
        y_top = std::max(y_bottom + 1, std::ceil(std::log10(highest)));
        y_step = std::ceil((y_top - y_bottom) / 8);
    } else {
        y_step = tick_step(highest, 5);
        y_top = std::ceil(highest / y_step) * y_step;
    }
    // The cycle axis: whole cycles only, at least one.
    const auto cycles = static_cast<double>(longest);
    const double x_step = std::max(1.0, tick_step(cycles, 8));
    const double x_right = std::max(1.0, std::ceil(cycles / x_step) * x_step);
    auto x_of = [&](double cycle) { return left + plot_width * cycle / x_right; };
    auto y_of = [&](double value) {
        const double v = about.log_axis ? std::log10(value) : value;
        return top + plot_height * (1.0 - (v - y_bottom) / (y_top - y_bottom));
    };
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
    const std::string middle = svg::number(top + plot_height / 2, 1);
    picture.add(
        svg::element("text")
            .set("x", 20)
            .set("y", top + plot_height / 2, 1)
            .set("text-anchor", "middle")
            .set("transform", "rotate(-90 20 " + middle + ")")
            .holding(std::string("summed squared error") + (about.log_axis ? " (log scale)" : "")));
    // The stopping threshold, labelled below its line where the curve of a
    // run that goes on never is, or above it when the axis is too near.
    const double threshold_y = y_of(threshold);
    picture.add(svg::line(left, threshold_y, left + plot_width, threshold_y)
                    .set("stroke", "#c00000")
                    .set("stroke-dasharray", "6 4")
                    .empty());
    const bool room_below = top + plot_height - threshold_y > 24;
    picture.add(svg::text(left + 6, threshold_y + (room_below ? 16 : -6))
                    .set("fill", "#c00000")
                    .holding("stopping error " + format("%g", threshold)));
    // The curves; a non-finite error (or, on the log scale, 0) breaks the line,
    // and a lone point gets a dot so that it shows.
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const std::string colour =
            curve_colours[c % (sizeof curve_colours / sizeof *curve_colours)];
        std::vector<std::pair<double, double>> run;
        auto flush = [&] {
            if (run.size() == 1) {
                picture.add(svg::circle(run[0].first, run[0].second)
                                .set("r", 3)
                                .set("fill", colour)
                                .empty());
            } else if (run.size() > 1) {
                picture.add(svg::element("polyline")
                                .set("fill", "none")
                                .set("stroke", colour)
                                .set("stroke-width", "1.5")
                                .set("points", svg::points(run))
                                .empty());
            }
            run.clear();
        };
        const std::vector<float> &errors = curves[c].errors;
        for (std::size_t k = 0; k < errors.size(); ++k) {
            if (!plotted(errors[k])) {
                flush();
                continue;
            }
            run.emplace_back(x_of(static_cast<double>(k + 1)),
                             y_of(static_cast<double>(errors[k])));
        }
        flush();
        if (curves.size() > 1) { // a legend, top right inside the plot
            const double y = top + 16 + 18 * static_cast<double>(c);
            picture.add(svg::line(left + plot_width - 26, y - 4, left + plot_width - 4, y - 4)
                            .set("stroke", colour)
                            .set("stroke-width", "3")
                            .empty());
            picture.add(svg::text(left + plot_width - 32, y)
                            .set("text-anchor", "end")
                            .holding(curves[c].label + ": " + outcome(curves[c], about.rule)));
        }
    }
    return picture.finish();
}

} // namespace kerno::tool
