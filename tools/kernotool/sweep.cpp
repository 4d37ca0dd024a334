// The seed sweep's summary and histogram (the runs themselves are in
// sweep_runs.cpp).
#include "sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "csv.h"
#include "svg.h"

namespace kerno::tool {

namespace {

// The middle value; for an even count the mean of the two middle ones.
double median(std::vector<double> values) {
    // The vector is a copy, so sorting leaves the caller's order alone. It must hold at least one
    // value: with none, the indexes below would fall outside it. For 3, 9, 5 and 100 the result is
    // (5 + 9) / 2 = 7.
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Bin k covers the cycles from low + k * width to low + (k + 1) * width - 1. An empty counts means
// that no run learnt, and both the summary and the picture then draw no bins.
struct bins {
    int low = 0;   // first bin starts here
    int width = 1; // cycles per bin
    std::vector<int> counts;
};

// Bins of a "nice" width (1, 2 or 5 times a power of ten), about 12 of them.
bins cycle_bins(const std::vector<seed_run> &runs) {
    bins result;
    int lowest = 0, highest = 0;
    bool any = false;
    // Runs that did not learn have completed_at 0 and are left out. The flag makes the first
    // learnt run set both ends, so the initial zeros never pass for a lowest cycle.
    for (const seed_run &run : runs) {
        if (run.completed_at > 0) {
            lowest = any ? std::min(lowest, run.completed_at) : run.completed_at;
            highest = any ? std::max(highest, run.completed_at) : run.completed_at;
            any = true;
        }
    }
    if (!any) {
        return result;
    }
    // The lower limit of 1 keeps the logarithm from going negative, so power is at least 1 and the
    // width a whole number. For cycles 37 to 480, raw is 444 / 12 = 37 and power is 10; 10 and 20
    // are too small, so the width is 50.
    const double raw = std::max(1.0, (highest - lowest + 1) / 12.0);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // This start value stands when even 5 * power is below raw: a raw width of 60 gives 100.
    double width = 10 * power;
    for (double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= raw) {
            width = factor * power;
            break;
        }
    }
    result.width = std::max(1, static_cast<int>(width));
    // Integer division rounds the start down to a multiple of the width, so bins begin at round
    // numbers. Cycles 37 to 480 in bins of 50 start at 0 and need 480 / 50 + 1 = 10 bins. The last
    // bin holds the highest cycle, so each index counted below lies inside counts. The rounding
    // can bring the number of bins to 13.
    result.low = lowest / result.width * result.width;
    const int bin_count = (highest - result.low) / result.width + 1;
    result.counts.assign(static_cast<std::size_t>(bin_count), 0);
    for (const seed_run &run : runs) {
        if (run.completed_at > 0) {
            ++result
                  .counts[static_cast<std::size_t>((run.completed_at - result.low) / result.width)];
        }
    }
    return result;
}

// "seeds 1 to 100", or "seed 5" for one.
std::string seeds_named(const std::vector<seed_run> &runs) {
    // The name is read from the first and last run, so the runs must be in ascending seed order
    // and there must be at least one.
    return runs.size() == 1 ? "seed " + std::to_string(runs.front().seed)
                            : "seeds " + std::to_string(runs.front().seed) + " to " +
                                  std::to_string(runs.back().seed);
}

std::string number(const char *pattern, double value) {
    return format(pattern, value);
}

// The text's lines fit 80 columns: a histogram bar is one # per run up to
// this many, scaled to it beyond.
constexpr int longest_bar = 50;

// The seeds in ascending order with runs of consecutive seeds as "A-B" (as
// --seeds writes them), wrapped after `first_width` columns on the first
// line and 78 on each later one, which starts with two blanks.
std::string seed_list(const std::vector<int> &seeds, std::size_t first_width) {
    // Finished lines collect in text while line is still being filled. Seeds 3, 4, 5 and 9 become
    // "3-5 9".
    std::string text, line;
    std::size_t width = first_width;
    for (std::size_t k = 0; k < seeds.size();) {
        std::size_t end = k + 1;
        // Only neighbours are compared, so the seeds must already be ascending for a range to be
        // found.
        while (end < seeds.size() && seeds[end] == seeds[end - 1] + 1) {
            ++end;
        }
        const std::string item = end - k == 1 ? std::to_string(seeds[k])
                                              : std::to_string(seeds[k]) + "-" +
                                                    std::to_string(seeds[end - 1]);
        // The 1 is the blank between two items. Later lines get 78 columns because their two
        // leading blanks make up the 80. An item is not split, and the test for an empty line lets
        // one wider than the line stand alone instead of adding a blank line.
        if (!line.empty() && line.size() + 1 + item.size() > width) {
            text += line + "\n  ";
            line.clear();
            width = 78;
        }
        line += (line.empty() ? "" : " ") + item;
        k = end;
    }
    return text + line;
}

} // namespace

std::string sweep_summary(const std::vector<seed_run> &runs, const std::string &definition,
                          const sweep_plan &plan) {
    const stop_rule &rule = plan.rule;
    std::vector<double> cycles, errors;
    std::vector<int> not_learnt;
    for (const seed_run &run : runs) {
        // Errors are taken from every run, cycles only from those that learnt, so the two sets of
        // figures below may cover different numbers of runs.
        errors.push_back(static_cast<double>(run.final_error));
        if (run.completed_at > 0) {
            cycles.push_back(run.completed_at);
        } else {
            not_learnt.push_back(run.seed);
        }
    }
    std::string text = definition + ": " + seeds_named(runs) + ", " + std::to_string(runs.size()) +
                       (runs.size() == 1 ? " run\n" : " runs\n");
    const std::string differences = differences_from_kerno(rule);
    if (!differences.empty()) {
        text += "not kerno's run: " + differences + "\n";
    }
    text +=
        "learnt: " + std::to_string(cycles.size()) + " of " + std::to_string(runs.size()) + "\n";
    // With no learnt run there is no minimum to dereference and no median, so the line is left
    // out. The error line needs no such test, as errors has one entry per run and runs may not be
    // empty.
    if (!cycles.empty()) {
        text += "cycles to learn: min " +
                number("%g", *std::min_element(cycles.begin(), cycles.end())) + ", median " +
                number("%g", median(cycles)) + ", max " +
                number("%g", *std::max_element(cycles.begin(), cycles.end())) + "\n";
    }
    text += "final error: min " + number("%f", *std::min_element(errors.begin(), errors.end())) +
            ", median " + number("%f", median(errors)) + ", max " +
            number("%f", *std::max_element(errors.begin(), errors.end())) + "\n";
    const bins histogram = cycle_bins(runs);
    if (!histogram.counts.empty()) {
        const int largest = *std::max_element(histogram.counts.begin(), histogram.counts.end());
        // Bars are drawn one # per run until the largest bin passes 50; then each length is count
        // * 50 / largest, rounded up. With a largest bin of 200, a count of 200 gives 50, a count
        // of 1 gives (50 + 199) / 200 = 1, and a count of 0 still gives 0.
        const bool scaled = largest > longest_bar;
        text += scaled ? "cycles to learn, runs per bin (the longest bar is " +
                             std::to_string(largest) + " runs):\n"
                       : std::string("cycles to learn, runs per bin:\n");
        for (std::size_t k = 0; k < histogram.counts.size(); ++k) {
            const int from = histogram.low + static_cast<int>(k) * histogram.width;
            const int count = histogram.counts[k];
            // Scaled, a bin with any run keeps at least one #.
            const long long bar =
                scaled ? (static_cast<long long>(count) * longest_bar + largest - 1) / largest
                       : count;
            char row[64];
            // The columns before the bar take 21 characters for numbers that fit their fields, so
            // the longest bar ends at column 71.
            std::snprintf(row, sizeof row, "  %6d-%-6d %4d ", from, from + histogram.width - 1,
                          count);
            text += row + std::string(static_cast<std::size_t>(bar), '#') + "\n";
        }
    }
    if (!not_learnt.empty()) {
        // The first line of seeds gets what the head leaves of the 80 columns; seed_list starts
        // the later lines itself.
        const std::string head = "not learnt in " + std::to_string(rule.cycles) + " cycles: seed" +
                                 (not_learnt.size() == 1 ? " " : "s ");
        text += head + seed_list(not_learnt, 80 - head.size()) + "\n";
    }
    return text;
}

// One row per run, in the order given. The optional # line stands before the header row, so a
// reader of the CSV has to allow for it.
std::string seeds_csv(const std::vector<seed_run> &runs, const sweep_plan &plan) {
    std::string csv;
    const std::string differences = differences_from_kerno(plan.rule);
    if (!differences.empty()) {
        csv += "# not kerno's run: " + differences + "\n";
    }
    csv += csv_row({"seed", "cycles to learn", "final error"});
    for (const seed_run &run : runs) {
        // A run that did not learn gets an empty field, since a 0 would read as a cycle count.
        // Nine significant digits are enough to give a float back exactly.
        csv += csv_row({std::to_string(run.seed),
                        run.completed_at > 0 ? std::to_string(run.completed_at) : "",
                        number("%.9g", static_cast<double>(run.final_error))});
    }
    return csv;
}

std::string sweep_svg(const std::vector<seed_run> &runs, const std::string &definition,
                      const sweep_plan &plan) {
    const stop_rule &rule = plan.rule;
    // The bins come from the same function as the summary's, so text and picture show the same
    // histogram.
    const bins histogram = cycle_bins(runs);
    const auto failed = static_cast<int>(std::count_if(
        runs.begin(), runs.end(), [](const seed_run &run) { return run.completed_at == 0; }));
    const double left = 70, right = 24, top = 70, bottom = 70;
    const double plot_width = 800 - left - right, plot_height = 480 - top - bottom;
    // The count of failures takes part in the maximum because its bar shares the vertical axis
    // with the bins.
    int tallest = failed;
    for (int count : histogram.counts) {
        tallest = std::max(tallest, count);
    }
    // Both divisions round up, giving about five steps that end on a multiple of the step. A
    // tallest bar of 37 gives a step of 41 / 5 = 8 and a top of 40. The lower limits of 1 matter:
    // a step of 0 would keep the grid loop from ending, and a top of 0 would be a divisor in y_of.
    const int y_step = std::max(1, (tallest + 4) / 5);
    const int y_top = std::max(1, (tallest + y_step - 1) / y_step * y_step);
    // One slot per bin, then a gap and the "not learnt" bar.
    const auto slots = static_cast<double>(histogram.counts.size()) + (failed > 0 ? 2.0 : 0.0);
    // The limit of 1 guards the division when there is no slot. Ten bins and some failures make 12
    // slots of 706 / 12, about 58.8 units each.
    const double slot = plot_width / std::max(1.0, slots);
    // SVG's y grows downwards, so a count of 0 maps to the axis at 410 and y_top to the upper edge
    // at 70.
    auto y_of = [&](double count) { return top + plot_height * (1.0 - count / y_top); };

    svg::document picture(800, 480, 13);
    picture.add(svg::text(400, 28, 0)
                    .set("text-anchor", "middle")
                    .set("font-size", 17)
                    .holding("Cycles to learn " + definition + ", " + seeds_named(runs) + ": " +
                             std::to_string(static_cast<int>(runs.size()) - failed) + " of " +
                             std::to_string(runs.size()) + " learnt"));
    const std::string differences = differences_from_kerno(rule);
    if (!differences.empty()) {
        picture.add(svg::text(400, 50, 0)
                        .set("text-anchor", "middle")
                        .set("fill", "#a00000")
                        .holding("not kerno's run: " + differences));
    }
    // The grid is added before the bars so that they paint over it. As y_top is a multiple of
    // y_step, the last line falls exactly on the upper edge.
    for (int count = 0; count <= y_top; count += y_step) {
        picture.add(svg::line(left, y_of(count), left + plot_width, y_of(count))
                        .set("stroke", "#e0e0e0")
                        .empty());
        picture.add(svg::text(left - 8, y_of(count) + 4)
                        .set("text-anchor", "end")
                        .holding(std::to_string(count)));
    }
    // Here x is the left edge of the slot; the bar fills the middle 80 percent of it, which leaves
    // a gap between neighbours, and reaches from the count's height down to the axis.
    auto bar = [&](double x, int count, const char *colour, const std::string &label,
                   const std::string &what) {
        const double y = y_of(count);
        picture.add(
            svg::rect(x + slot * 0.1, y, slot * 0.8, top + plot_height - y)
                .set("fill", colour)
                .titled(what + ": " + std::to_string(count) + (count == 1 ? " run" : " runs")));
        picture.add(svg::text(x + slot / 2, top + plot_height + 18)
                        .set("text-anchor", "middle")
                        .holding(label));
    };
    for (std::size_t k = 0; k < histogram.counts.size(); ++k) {
        const int from = histogram.low + static_cast<int>(k) * histogram.width;
        const std::string range =
            histogram.width == 1
                ? std::to_string(from)
                : std::to_string(from) + "-" + std::to_string(from + histogram.width - 1);
        // Every bin keeps its tooltip; with many bins, every other label.
        const bool labelled = histogram.counts.size() <= 12 || k % 2 == 0;
        // The label gives only the bin's first cycle, to stay narrow; the tooltip gives the whole
        // range.
        bar(left + slot * static_cast<double>(k), histogram.counts[k], "#0050a0",
            labelled ? std::to_string(from) : "", "cycles " + range);
    }
    if (failed > 0) {
        // The last slot is slots - 1, and the one before it stays empty. With ten bins, slots 0 to
        // 9 hold them, 10 is the gap and 11 the failures.
        bar(left + slot * (slots - 1), failed, "#c00000", "not learnt",
            "not learnt in " + std::to_string(rule.cycles) + " cycles");
    }
    // The axis is drawn after the bars so that their lower edges do not cover it.
    picture.add(svg::line(left, top + plot_height, left + plot_width, top + plot_height)
                    .set("stroke", "black")
                    .empty());
    picture.add(svg::element("text")
                    .set("x", left + plot_width / 2, 1)
                    .set("y", 460)
                    .set("text-anchor", "middle")
                    .holding("cycles to learn (bins of " + std::to_string(histogram.width) +
                             ", labelled by their first cycle)"));
    picture.add(svg::vertical_text("20", top + plot_height / 2).holding("runs (seeds)"));
    return picture.finish();
}

} // namespace kerno::tool
