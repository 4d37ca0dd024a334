// The companion tool's view of a definition file: read once through kerno's
// own reader, with every field's position, and what the reading means for
// the file's author.
#pragma once

#include <string>
#include <vector>

namespace kerno::tool {

struct finding {
    long long line;   // 1-based; 0 when the finding concerns the whole file
    long long column; // 1-based
    std::string text;
    bool note = false; // harmless: told, but the file is still read as meant
};

struct definition_report {
    bool opened = false;
    bool read = false;         // kerno would read it without an error
    bool read_failed = false;  // a read failed (a folder, a device error): kerno
                               // stops as for a missing file
    std::string kerno_message; // kerno's error message when not read
    std::string type_word;     // as read (non-printing bytes escaped), or empty
    bool type_word_read = false;
    std::vector<finding> problems; // problems and notes, in file order of discovery
};

// Reads `path` once, exactly as kerno does, leaving the network state as
// kerno's reader leaves it (no weights drawn), and collects every problem.
// Keeps only the text the reader took plus a short look-ahead, at most
// kept_text_limit bytes, so a pipe or an endless device is read once and
// never held whole.
definition_report check_definition(const std::string &path);
inline constexpr std::size_t kept_text_limit = 64u << 20;

// True when any finding is more than a note.
bool has_problems(const definition_report &report);

// What `kernotool check` says of an opened definition, every line starting
// with `shown` (the name as printed): the layers, the examples and the type
// word, then each finding as "NAME:LINE:COLUMN: text" (a note's text starts
// "note: "; a finding on the whole file has no line or column). Adds the
// findings that are more than a note to `problems`.
std::string describe_check(const std::string &shown, const definition_report &report,
                           std::size_t &problems);

// "input nodes 0 to 19 (20), ..." for the current state.
std::string describe_layers();

// Text with every byte outside printable ASCII written as \xNN, for quoting
// a file's bytes on a terminal.
std::string printable(const std::string &text);

} // namespace kerno::tool
