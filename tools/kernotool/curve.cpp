// The training run of curve and sweep, and the learning curve as CSV and as
// an SVG chart. The chart is plain SVG 1.1 with no script, font or external
// reference, so any browser or viewer shows it.
#include "curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/network_state.h"
#include "engine/training_loop.h"
#include "tool_io.h"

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

std::string line(double x1, double y1, double x2, double y2, const std::string &style) {
    return "<line x1=\"" + format("%.1f", x1) + "\" y1=\"" + format("%.1f", y1) + "\" x2=\"" +
           format("%.1f", x2) + "\" y2=\"" + format("%.1f", y2) + "\" " + style + "/>\n";
}

std::string text_at(double x, double y, const std::string &attributes, const std::string &text) {
    return "<text x=\"" + format("%.1f", x) + "\" y=\"" + format("%.1f", y) + "\"" +
           (attributes.empty() ? "" : " " + attributes) + ">" + text + "</text>\n";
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
    const std::string learning = learning_parameters_note();
    if (!learning.empty()) {
        text += (text.empty() ? "" : ", ") + learning;
    }
    return text;
}

std::string xml_text(const std::string &text) {
    std::string out;
    const std::string replacement = "\xef\xbf\xbd";
    for (std::size_t k = 0; k < text.size();) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte < 0x80) {
            switch (byte) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += byte >= 32 && byte != 127 ? std::string(1, text[k]) : replacement;
            }
            ++k;
            continue;
        }
        // A well-formed UTF-8 sequence (no overlong form, no surrogate, at
        // most U+10FFFF) is kept; any other byte is replaced on its own.
        const std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc2 ? 2 : 0;
        bool valid = length > 0 && byte <= 0xf4 && k + length <= text.size();
        for (std::size_t c = 1; valid && c < length; ++c) {
            valid = (static_cast<unsigned char>(text[k + c]) & 0xc0) == 0x80;
        }
        if (valid) {
            const auto second = static_cast<unsigned char>(text[k + 1]);
            valid = !(byte == 0xe0 && second < 0xa0) && !(byte == 0xed && second >= 0xa0) &&
                    !(byte == 0xf0 && second < 0x90) && !(byte == 0xf4 && second >= 0x90);
        }
        if (valid) {
            out += text.substr(k, length);
            k += length;
        } else {
            out += replacement;
            ++k;
        }
    }
    return out;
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

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"480\" "
           "viewBox=\"0 0 800 480\" font-family=\"sans-serif\" font-size=\"13\">\n";
    svg += "<rect width=\"800\" height=\"480\" fill=\"white\"/>\n";
    std::string title = (curves.size() == 1 ? "Learning curve of " : "Learning curves of ") +
                        xml_text(about.definition);
    if (curves.size() == 1) {
        title += ": " + outcome(curves[0], about.rule);
    }
    svg += text_at(400, 28, "text-anchor=\"middle\" font-size=\"17\"", title);
    const std::string differences = differences_from_kerno(about.rule);
    if (!differences.empty()) {
        svg += text_at(400, 50, "text-anchor=\"middle\" fill=\"#a00000\"",
                       "not kerno's run: " + xml_text(differences));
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
        svg += line(left, y, left + plot_width, y, "stroke=\"#e0e0e0\"");
        svg += text_at(left - 8, y + 4, "text-anchor=\"end\"", format("%g", at));
    }
    for (double cycle = 0; cycle <= x_right + x_step / 2; cycle += x_step) {
        const double x = x_of(cycle);
        svg += line(x, top + plot_height, x, top + plot_height + 5, "stroke=\"black\"");
        svg += text_at(x, top + plot_height + 20, "text-anchor=\"middle\"", format("%g", cycle));
    }
    svg += line(left, top, left, top + plot_height, "stroke=\"black\"");
    svg += line(left, top + plot_height, left + plot_width, top + plot_height, "stroke=\"black\"");
    svg += text_at(left + plot_width / 2, height - 15, "text-anchor=\"middle\"", "learning cycle");
    const std::string middle = format("%.1f", top + plot_height / 2);
    svg += "<text x=\"20\" y=\"" + middle + "\" text-anchor=\"middle\" transform=\"rotate(-90 20 " +
           middle + ")\">summed squared error" + (about.log_axis ? " (log scale)" : "") +
           "</text>\n";
    // The stopping threshold, labelled below its line where the curve of a
    // run that goes on never is, or above it when the axis is too near.
    const double threshold_y = y_of(threshold);
    svg += line(left, threshold_y, left + plot_width, threshold_y,
                "stroke=\"#c00000\" stroke-dasharray=\"6 4\"");
    const bool room_below = top + plot_height - threshold_y > 24;
    svg += text_at(left + 6, threshold_y + (room_below ? 16 : -6), "fill=\"#c00000\"",
                   "stopping error " + format("%g", threshold));
    // The curves; a non-finite error (or, on the log scale, 0) breaks the line,
    // and a lone point gets a dot so that it shows.
    for (std::size_t c = 0; c < curves.size(); ++c) {
        const std::string colour =
            curve_colours[c % (sizeof curve_colours / sizeof *curve_colours)];
        std::vector<std::pair<double, double>> run;
        auto flush = [&] {
            if (run.size() == 1) {
                svg += "<circle cx=\"" + format("%.2f", run[0].first) + "\" cy=\"" +
                       format("%.2f", run[0].second) + "\" r=\"3\" fill=\"" + colour + "\"/>\n";
            } else if (run.size() > 1) {
                svg += "<polyline fill=\"none\" stroke=\"" + colour +
                       "\" stroke-width=\"1.5\" points=\"";
                for (const auto &point : run) {
                    svg += format("%.2f", point.first) + "," + format("%.2f", point.second) + " ";
                }
                svg += "\"/>\n";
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
            svg += line(left + plot_width - 26, y - 4, left + plot_width - 4, y - 4,
                        "stroke=\"" + colour + "\" stroke-width=\"3\"");
            svg += text_at(left + plot_width - 32, y, "text-anchor=\"end\"",
                           xml_text(curves[c].label) + ": " + outcome(curves[c], about.rule));
        }
    }
    return svg + "</svg>\n";
}

} // namespace kerno::tool
