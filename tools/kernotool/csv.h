// The one CSV writer of the tool (curve, sweep): fields as RFC 4180 quotes
// them, and text that a spreadsheet would run as a formula made plain text.
#pragma once

#include <string>
#include <vector>

namespace kerno::tool {

// A text field: quoted when it holds a comma, a double quote or a line
// break (quotes doubled); one that starts like a formula (=, +, -, @, a tab
// or a carriage return) gets an apostrophe first, inside quotes, so that a
// spreadsheet shows it as text.
std::string csv_text(const std::string &text);

// A row of fields already written (numbers as they are, text through
// csv_text), separated by commas and ended by a line end.
std::string csv_row(const std::vector<std::string> &fields);

} // namespace kerno::tool
