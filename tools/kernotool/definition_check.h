// The companion tool's view of a definition file: read through kerno's own
// reader, with every field's position, and what the reading means for the
// file's author.
#pragma once

#include <string>
#include <vector>

namespace kerno::tool {

struct finding {
    long long line;   // 1-based; 0 when the finding concerns the whole file
    long long column; // 1-based
    std::string text;
};

struct definition_report {
    bool opened = false;
    bool read = false;         // kerno would read it without an error
    std::string kerno_message; // kerno's error message when not read
    std::string type_word;     // as read, or empty
    bool type_word_read = false;
    std::vector<finding> problems;
};

// Reads `path` exactly as kerno does, leaving the network state as kerno's
// reader leaves it (no weights drawn), and collects every problem found.
definition_report check_definition(const std::string &path);

// "input nodes 0 to 19 (20 nodes), ..." for the current state.
std::string describe_layers();

} // namespace kerno::tool
