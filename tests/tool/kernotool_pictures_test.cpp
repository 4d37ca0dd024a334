// show's pictures against the engine: each value drawn (a link, a node, a
// surface cell, a snapshot's weight) is read back from its tooltip, where it
// is written to nine significant digits, and compared to the bit with the
// state the engine computes in this process from the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/forward_pass.h"
#include "engine/network_state.h"
#include "engine/training_loop.h"
#include "fake_platform.h"
#include "run_helpers.h"
#include "tool_io.h"
#include "tool_test_helpers.h"

namespace kerno {
namespace {

using test_helpers::contains;

const char *const shading = "shades: white 1 or positive, black 0 or negative, grey 0.5 or zero";

// The definition and weights loaded into this process's engine, as the tool
// loads them, every example run forward.
void load_in_process(const std::filesystem::path &net, const std::filesystem::path &wts) {
    fake::reset();
    fake::set_file("net", read_file(net));
    fake::set_file("wts", read_file(wts));
    int status = 0;
    ASSERT_TRUE(tool::load_definition("net", status));
    ASSERT_TRUE(tool::load_exact_weights("wts", status));
    forward_pass_all_examples();
}

int count_substrings(const std::string &text, const std::string &part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string grey(double level) {
    const int shade = static_cast<int>(std::lround(255 * std::clamp(level, 0.0, 1.0)));
    return "rgb(" + std::to_string(shade) + "," + std::to_string(shade) + "," +
           std::to_string(shade) + ")";
}

// A stored value's shade (widened on purpose: the picture's level is a double).
std::string grey(float level) {
    return grey(static_cast<double>(level));
}

// Every element whose tooltip matches `title`: its attributes and the
// tooltip's groups, in document order.
struct titled_element {
    std::map<std::string, std::string> attributes;
    std::vector<std::string> groups; // of `title`
};
std::vector<titled_element> titled(const std::string &svg, const std::string &title) {
    std::vector<titled_element> found;
    const std::regex element("<(\\w+)([^<>]*)><title>(" + title + ")</title>");
    const std::regex attribute("([\\w-]+)=\"([^\"]*)\"");
    const std::regex title_pattern(title);
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
         it != std::sregex_iterator(); ++it) {
        titled_element each;
        const std::string attributes = (*it)[2];
        for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
             a != std::sregex_iterator(); ++a) {
            each.attributes[(*a)[1]] = (*a)[2];
        }
        const std::string text = (*it)[3];
        std::smatch parts;
        std::regex_match(text, parts, title_pattern);
        for (std::size_t k = 1; k < parts.size(); ++k) {
            each.groups.push_back(parts[k]);
        }
        found.push_back(each);
    }
    return found;
}

// The diagram: a link per weight in its sign's shade, its width for its
// magnitude on one scale (the largest 8 units wide); a node per node, filled
// by the chosen example's activation; the targets beside the outputs.
TEST(KernotoolShowPictures, DiagramLinksAndNodes) {
    const std::filesystem::path folder = scratch_folder();
    write_file(folder / "small.net", "0 1 2 2 3 4 2 train\n1 0\n0 1\n\n0.9 0.1\n0.1 0.9\n");
    write_file(folder / "small.wts", "0.5 -2\n\n1 -0.125\n");
    ASSERT_EQ(run(kernotool + " show " + quoted((folder / "small.net").string()) + " " +
                  quoted((folder / "small.wts").string()) + " --example 2 --diagram " +
                  quoted((folder / "d.svg").string()))
                  .status,
              0);
    const std::string svg = read_file(folder / "d.svg");
    EXPECT_TRUE(well_formed(folder / "d.svg"));
    EXPECT_TRUE(contains(svg, shading));
    load_in_process(folder / "small.net", folder / "small.wts");

    const std::vector<titled_element> links = titled(svg, "w\\[(\\d+)\\]\\[(\\d+)\\] = ([^<]+)");
    ASSERT_EQ(links.size(), 4u);
    for (const titled_element &link : links) {
        const float weight = w[std::stoi(link.groups[0])][std::stoi(link.groups[1])];
        EXPECT_TRUE(same_bits(std::strtof(link.groups[2].c_str(), nullptr), weight));
        EXPECT_EQ(link.attributes.at("stroke"), weight >= 0 ? "white" : "black");
        EXPECT_NEAR(std::stod(link.attributes.at("stroke-width")),
                    0.5 + 7.5 * std::fabs(static_cast<double>(weight)) / 2, 0.006);
    }
    const std::vector<titled_element> nodes =
        titled(svg, "example 2, (input|hidden|output) (\\d+) = ([^<]+)");
    ASSERT_EQ(nodes.size(), 5u);
    for (const titled_element &node : nodes) {
        const int n = std::stoi(node.groups[1]);
        const float value = node.groups[0] == "input"    ? i[2][n]
                            : node.groups[0] == "hidden" ? h[2][n]
                                                         : o[2][n];
        EXPECT_TRUE(same_bits(std::strtof(node.groups[2].c_str(), nullptr), value)) << n;
        EXPECT_EQ(node.attributes.at("fill"), grey(value)) << n;
        char label[32];
        std::snprintf(label, sizeof label, ">%d</text>", n);
        EXPECT_TRUE(contains(svg, label)) << "numbered";
    }
    const std::vector<titled_element> targets = titled(svg, "example 2, target (\\d+) = ([^<]+)");
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].attributes.at("fill"), grey(0.1f));
    EXPECT_EQ(targets[1].attributes.at("fill"), grey(0.9f));
    // An example the definition does not have is refused.
    EXPECT_EQ(run(kernotool + " show " + quoted((folder / "small.net").string()) + " " +
                  quoted((folder / "small.wts").string()) + " --example 3 --diagram " +
                  quoted((folder / "e.svg").string()) + " 2>&1")
                  .status,
              1);
    std::filesystem::remove_all(folder);
}

// The decision surface of XOR (its third input constant): the cell at each
// training point holds the output the engine computes for that example; the
// cells cover the plane evenly; each hidden node's zero line lies where its
// net input, the constant input folded in, is 0.
TEST(KernotoolShowPictures, DecisionSurfaceIsTheEnginesOutput) {
    const std::filesystem::path folder = scratch_folder();
    const std::string net = quoted((examples / "xor.net").string());
    ASSERT_EQ(run(kernotool + " curve " + net + " " + quoted((examples / "xor.wts").string()) +
                  " --save " + quoted((folder / "trained.wts").string()))
                  .status,
              0);
    ASSERT_EQ(run(kernotool + " show " + net + " " + quoted((folder / "trained.wts").string()) +
                  " --surface " + quoted((folder / "s.svg").string()))
                  .status,
              0);
    const std::string svg = read_file(folder / "s.svg");
    EXPECT_TRUE(well_formed(folder / "s.svg"));
    EXPECT_TRUE(contains(svg, shading));
    load_in_process(examples / "xor.net", folder / "trained.wts");

    const std::vector<titled_element> cells =
        titled(svg, "input 0 = ([^,]+), input 1 = ([^:]+): output 6 = ([^<]+)");
    ASSERT_EQ(cells.size(), 23u * 23u);
    int at_training_points = 0;
    for (const titled_element &cell : cells) {
        const float x = std::strtof(cell.groups[0].c_str(), nullptr);
        const float y = std::strtof(cell.groups[1].c_str(), nullptr);
        const float value = std::strtof(cell.groups[2].c_str(), nullptr);
        EXPECT_EQ(cell.attributes.at("fill"), grey(value));
        for (int example = 1; example <= 4; ++example) {
            if (same_bits(x, i[example][0]) && same_bits(y, i[example][1])) {
                EXPECT_TRUE(same_bits(value, o[example][6])) << "example " << example;
                ++at_training_points;
            }
        }
    }
    EXPECT_EQ(at_training_points, 4);
    // The training points, at their place on the map: 320 units for 23
    // cells, the examples' 0 and 1 at the centres of cells 3 and 19, the map's
    // top at 46.
    const double cell = 320.0 / 23;
    auto data_x = [&](double px) { return ((px - 60) / cell - 3.5) / 16; };
    auto data_y = [&](double py) { return ((366 - py) / cell - 3.5) / 16; };
    const std::vector<titled_element> points =
        titled(svg, "example (\\d): output 6 = ([^,]+), target ([^<]+)");
    ASSERT_EQ(points.size(), 4u);
    for (const titled_element &point : points) {
        const int example = std::stoi(point.groups[0]);
        EXPECT_NEAR(data_x(std::stod(point.attributes.at("cx"))), i[example][0], 1e-4);
        EXPECT_NEAR(data_y(std::stod(point.attributes.at("cy"))), i[example][1], 1e-4);
        EXPECT_EQ(point.attributes.at("fill"), grey(t[example][6]));
    }
    const std::vector<titled_element> lines = titled(svg, "hidden (\\d): net input 0 where [^<]+");
    ASSERT_EQ(lines.size(), 3u) << "every hidden node's line crosses this map";
    for (const titled_element &line : lines) {
        const int node = std::stoi(line.groups[0]);
        for (const char *end : {"1", "2"}) {
            const double x = data_x(std::stod(line.attributes.at(std::string("x") + end)));
            const double y = data_y(std::stod(line.attributes.at(std::string("y") + end)));
            const double sum = static_cast<double>(w[0][node]) * x +
                               static_cast<double>(w[1][node]) * y +
                               static_cast<double>(w[2][node]);
            EXPECT_NEAR(sum, 0, 0.01) << "hidden " << node << " end " << end;
        }
    }
    // Inputs that vary in three dimensions have no plane.
    const command_result refused =
        run(kernotool + " show " + quoted((examples / "parity3.net").string()) + " " +
            quoted((examples / "parity3.wts").string()) + " --surface " +
            quoted((folder / "p.svg").string()) + " 2>&1");
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(contains(refused.output, "here 3 input nodes vary")) << refused.output;
    std::filesystem::remove_all(folder);
}

// --grid: each hidden node's incoming weights on the input grid, input k at
// column k % W and row k / W; each example's pattern beside its row.
TEST(KernotoolShowPictures, HiddenUnitsAndPatternsOnTheInputGrid) {
    const std::filesystem::path folder = scratch_folder();
    const std::string files = quoted((examples / "char123.net").string()) + " " +
                              quoted((examples / "char123.wts").string());
    ASSERT_EQ(run(kernotool + " show " + files + " --grid 4x5 --svg " +
                  quoted((folder / "g.svg").string()))
                  .status,
              0);
    const std::string svg = read_file(folder / "g.svg");
    EXPECT_TRUE(well_formed(folder / "g.svg"));
    EXPECT_TRUE(contains(svg, shading));
    load_in_process(examples / "char123.net", examples / "char123.wts");
    double largest = 0;
    for (int m = 0; m <= 19; ++m) {
        for (int n = 20; n <= 24; ++n) {
            largest = std::max(largest, std::fabs(static_cast<double>(w[m][n])));
        }
    }
    for (int n = 20; n <= 24; ++n) {
        SCOPED_TRACE(n);
        const std::size_t from =
            svg.find("<g class=\"hidden-unit\" data-node=\"" + std::to_string(n) + "\">");
        ASSERT_NE(from, std::string::npos);
        const std::string unit = svg.substr(from, svg.find("</g>", from) - from);
        const std::vector<titled_element> cells =
            titled(unit, "w\\[(\\d+)\\]\\[" + std::to_string(n) + "\\] = ([^<]+)");
        ASSERT_EQ(cells.size(), 20u);
        const double left = std::stod(cells[0].attributes.at("x"));
        const double top = std::stod(cells[0].attributes.at("y"));
        const double side = std::stod(cells[0].attributes.at("width"));
        for (const titled_element &cell : cells) {
            const int m = std::stoi(cell.groups[0]);
            EXPECT_NEAR(std::stod(cell.attributes.at("x")), left + side * (m % 4), 0.02) << m;
            EXPECT_NEAR(std::stod(cell.attributes.at("y")), top + side * (m / 4), 0.02) << m;
            EXPECT_TRUE(same_bits(std::strtof(cell.groups[1].c_str(), nullptr), w[m][n]));
            EXPECT_EQ(cell.attributes.at("fill"), grey(0.5 + 0.5 * static_cast<double>(w[m][n]) / largest)) << m;
        }
    }
    const std::vector<titled_element> pixels =
        titled(svg, "example (\\d+), input (\\d+) = ([^<]+)");
    ASSERT_EQ(pixels.size(), 6u * 20u);
    for (const titled_element &pixel : pixels) {
        const float value = i[std::stoi(pixel.groups[0])][std::stoi(pixel.groups[1])];
        EXPECT_EQ(pixel.attributes.at("fill"), value == 1.0f ? "rgb(255,255,255)" : "rgb(0,0,0)");
    }
    // A grid with more cells than inputs, or without its picture, is refused;
    // one with fewer draws the rest in a row of their own.
    EXPECT_EQ(run(kernotool + " show " + files + " --grid 5x5 --svg /dev/null 2>&1").status, 1);
    EXPECT_EQ(run(kernotool + " show " + files + " --grid 4x5 >/dev/null 2>&1").status, 2);
    EXPECT_EQ(run(kernotool + " show " + files + " --grid 4x4 --svg " +
                  quoted((folder / "r.svg").string()))
                  .status,
              0);
    EXPECT_TRUE(well_formed(folder / "r.svg"));
    std::filesystem::remove_all(folder);
}

// --at: the snapshots are one run's, as kerno trains it: each one's weights
// are the engine's after that many cycles, momentum carried; "end" is where
// training completes, and a cycle past it shows the end.
TEST(KernotoolShowPictures, SnapshotsAreTheRunStoppedAtThoseCycles) {
    const std::filesystem::path folder = scratch_folder();
    const std::string files =
        quoted((examples / "xor.net").string()) + " " + quoted((examples / "xor.wts").string());
    const command_result shown = run(kernotool + " show " + files + " --at 0,7,60,end --diagram " +
                                     quoted((folder / "d.svg").string()) + " --surface " +
                                     quoted((folder / "s.svg").string()));
    ASSERT_EQ(shown.status, 0);
    const std::string diagram = read_file(folder / "d.svg");
    EXPECT_TRUE(well_formed(folder / "d.svg"));
    EXPECT_TRUE(well_formed(folder / "s.svg"));

    load_in_process(examples / "xor.net", examples / "xor.wts");
    const int wanted[] = {0, 7, 60, -1};
    std::vector<std::string> panels;
    for (std::size_t at = diagram.find("<g class=\"panel\""); at != std::string::npos;
         at = diagram.find("<g class=\"panel\"", at + 1)) {
        panels.push_back(diagram.substr(at, diagram.find("<g class=\"panel\"", at + 1) - at));
    }
    ASSERT_EQ(panels.size(), 4u);
    int cycle = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        bool completed = false;
        while (wanted[k] < 0 ? !completed : cycle < wanted[k]) {
            error = learning_cycle();
            ++cycle;
            completed = error < stopping_error;
        }
        SCOPED_TRACE(cycle);
        const std::vector<titled_element> links =
            titled(panels[k], "w\\[(\\d+)\\]\\[(\\d+)\\] = ([^<]+)");
        ASSERT_EQ(links.size(), 12u);
        for (const titled_element &link : links) {
            EXPECT_TRUE(same_bits(std::strtof(link.groups[2].c_str(), nullptr),
                                  w[std::stoi(link.groups[0])][std::stoi(link.groups[1])]));
        }
        char caption[96];
        std::snprintf(caption, sizeof caption, "after cycle %d, error %f", cycle,
                      static_cast<double>(error));
        EXPECT_TRUE(contains(panels[k], cycle == 0 ? "cycle 0: the starting weights" : caption))
            << caption;
        EXPECT_TRUE(contains(shown.output, cycle == 0 ? "cycle 0: the starting weights" : caption));
    }
    EXPECT_TRUE(contains(panels[3], "training completed"));
    EXPECT_EQ(count_substrings(read_file(folder / "s.svg"), "<g class=\"panel\""), 4);

    // Past the end: the last weights, saying so; cycles out of order refused.
    const command_result past = run(kernotool + " show " + files + " --at 5000");
    EXPECT_TRUE(contains(past.output, ": training completed (asked: 5000)")) << past.output;
    for (const char *wrong : {"7,3", "end,5", "0,,5", "x"}) {
        EXPECT_EQ(run(kernotool + " show " + files + " --at " + wrong + " 2>&1").status, 2)
            << wrong;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kerno
