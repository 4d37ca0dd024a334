// CSV fields. Numbers the tool writes never need quoting ("%.9g", whole
// numbers), so only text goes through csv_text; a negative number stays a
// number.
#include "csv.h"

namespace kerno::tool {

std::string csv_text(const std::string &text) {
    const bool formula = !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' ||
                                           text[0] == '@' || text[0] == '\t' || text[0] == '\r');
    const bool quoted = formula || text.find_first_of(",\"\r\n") != std::string::npos;
    if (!quoted) {
        return text;
    }
    std::string field = formula ? "\"'" : "\"";
    for (char c : text) {
        field += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return field + "\"";
}

std::string csv_row(const std::vector<std::string> &fields) {
    std::string row;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        row += (k == 0 ? "" : ",") + fields[k];
    }
    return row + "\n";
}

} // namespace kerno::tool
