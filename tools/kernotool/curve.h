// Writing a learning curve: CSV rows and a standalone SVG line chart.
#pragma once

#include <string>
#include <vector>

namespace kerno::tool {

// cycle,error with the error as the float it is (nine significant digits).
std::string curve_csv(const std::vector<float> &errors);
// A line chart of the error over the cycles, with axes, ticks, the stopping
// threshold marked and a title naming the definition file.
std::string curve_svg(const std::vector<float> &errors, const std::string &title);

} // namespace kerno::tool
