// The learning curve as CSV and as an SVG chart. The chart is plain SVG 1.1
// with no script or external reference, so any browser or viewer shows it.
#include "curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "network_state.h"

namespace kerno::tool {

namespace {

std::string format(const char *pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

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

std::string escape(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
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
            out.push_back(static_cast<unsigned char>(c) >= 32 ? c : '?'); // bytes 128 and up kept
        }
    }
    return out;
}

} // namespace

std::string curve_csv(const std::vector<float> &errors) {
    std::string csv = "cycle,error\n";
    for (std::size_t k = 0; k < errors.size(); ++k) {
        csv += std::to_string(k + 1) + "," + format("%.9g", static_cast<double>(errors[k])) + "\n";
    }
    return csv;
}

std::string curve_svg(const std::vector<float> &errors, const std::string &title) {
    const double width = 720, height = 440;
    const double left = 70, right = 20, top = 50, bottom = 60;
    const double plot_width = width - left - right, plot_height = height - top - bottom;
    const double cycles = std::max<double>(1.0, static_cast<double>(errors.size()));
    double highest = static_cast<double>(stopping_error) * 1.5;
    for (float e : errors) {
        if (std::isfinite(e)) {
            highest = std::max(highest, static_cast<double>(e));
        }
    }
    const double y_step = tick_step(highest, 5);
    const double y_top = std::ceil(highest / y_step) * y_step;
    const double x_step = tick_step(cycles, 8);
    const double x_right = std::ceil(cycles / x_step) * x_step;
    auto x_of = [&](double cycle) { return left + plot_width * cycle / x_right; };
    auto y_of = [&](double value) { return top + plot_height * (1.0 - value / y_top); };

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"440\" "
           "viewBox=\"0 0 720 440\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg += "<rect width=\"720\" height=\"440\" fill=\"white\"/>\n";
    svg += "<text x=\"360\" y=\"28\" text-anchor=\"middle\" font-size=\"16\">Learning curve of " +
           escape(title) + "</text>\n";
    // Grid and ticks.
    for (double value = 0; value <= y_top + y_step / 2; value += y_step) {
        const std::string y = format("%.1f", y_of(value));
        svg += "<line x1=\"" + format("%.1f", left) + "\" y1=\"" + y + "\" x2=\"" +
               format("%.1f", left + plot_width) + "\" y2=\"" + y + "\" stroke=\"#e0e0e0\"/>\n";
        svg += "<text x=\"" + format("%.1f", left - 8) + "\" y=\"" + y +
               "\" text-anchor=\"end\" dominant-baseline=\"middle\">" + format("%g", value) +
               "</text>\n";
    }
    for (double cycle = 0; cycle <= x_right + x_step / 2; cycle += x_step) {
        const std::string x = format("%.1f", x_of(cycle));
        svg += "<line x1=\"" + x + "\" y1=\"" + format("%.1f", top + plot_height) + "\" x2=\"" + x +
               "\" y2=\"" + format("%.1f", top + plot_height + 5) + "\" stroke=\"black\"/>\n";
        svg += "<text x=\"" + x + "\" y=\"" + format("%.1f", top + plot_height + 20) +
               "\" text-anchor=\"middle\">" + format("%g", cycle) + "</text>\n";
    }
    // Axes and their names.
    svg += "<line x1=\"" + format("%.1f", left) + "\" y1=\"" + format("%.1f", top) + "\" x2=\"" +
           format("%.1f", left) + "\" y2=\"" + format("%.1f", top + plot_height) +
           "\" stroke=\"black\"/>\n";
    svg += "<line x1=\"" + format("%.1f", left) + "\" y1=\"" + format("%.1f", top + plot_height) +
           "\" x2=\"" + format("%.1f", left + plot_width) + "\" y2=\"" +
           format("%.1f", top + plot_height) + "\" stroke=\"black\"/>\n";
    svg += "<text x=\"" + format("%.1f", left + plot_width / 2) + "\" y=\"" +
           format("%.1f", height - 15) + "\" text-anchor=\"middle\">learning cycle</text>\n";
    svg += "<text x=\"18\" y=\"" + format("%.1f", top + plot_height / 2) +
           "\" text-anchor=\"middle\" transform=\"rotate(-90 18 " +
           format("%.1f", top + plot_height / 2) + ")\">summed squared error</text>\n";
    // The stopping threshold.
    const std::string threshold_y = format("%.1f", y_of(static_cast<double>(stopping_error)));
    svg += "<line x1=\"" + format("%.1f", left) + "\" y1=\"" + threshold_y + "\" x2=\"" +
           format("%.1f", left + plot_width) + "\" y2=\"" + threshold_y +
           "\" stroke=\"#c00000\" stroke-dasharray=\"6 4\"/>\n";
    // Labelled below the line, where the curve of a run that goes on never is.
    svg += "<text x=\"" + format("%.1f", left + 6) + "\" y=\"" + threshold_y +
           "\" dy=\"14\" fill=\"#c00000\">stopping error 0.2</text>\n";
    // The curve itself; non-finite errors break the line.
    std::string points;
    std::string lines;
    for (std::size_t k = 0; k < errors.size(); ++k) {
        if (!std::isfinite(errors[k])) {
            if (!points.empty()) {
                lines += "<polyline fill=\"none\" stroke=\"#0050a0\" stroke-width=\"1.5\" "
                         "points=\"" +
                         points + "\"/>\n";
                points.clear();
            }
            continue;
        }
        points += format("%.2f", x_of(static_cast<double>(k + 1))) + "," +
                  format("%.2f", y_of(static_cast<double>(errors[k]))) + " ";
    }
    if (!points.empty()) {
        lines += "<polyline fill=\"none\" stroke=\"#0050a0\" stroke-width=\"1.5\" points=\"" +
                 points + "\"/>\n";
    }
    svg += lines + "</svg>\n";
    return svg;
}

} // namespace kerno::tool
