// The check of a definition file. kerno's reader does the reading, once; a
// tap keeps the bytes it takes (as kerno sees them: carriage returns dropped,
// nothing after a Ctrl-Z) and an observer notes where each field started and
// ended. The findings are worked out from those positions.
#include "definition_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/network_state.h"
#include "platform/platform.h"
#include "text/definition_reader.h"
#include "text/formatted_input.h"

namespace kerno::tool {

namespace {

const char *const header_names[7] = {"first input node",  "last input node",   "first hidden node",
                                     "last hidden node",  "first output node", "last output node",
                                     "number of examples"};

// Bytes read past the reader's last field, for the leftover check and quoting.
constexpr int look_ahead_bytes = 4096;

struct kept_text {
    std::string text;
    bool cut = false; // the reader took more than kept_text_limit bytes
};

void keep_byte(void *context, int byte) {
    auto *kept = static_cast<kept_text *>(context);
    if (kept->text.size() < kept_text_limit) {
        kept->text.push_back(static_cast<char>(byte));
    } else {
        kept->cut = true;
    }
}

struct collector {
    std::vector<field_event> events;
};

void collect(void *context, const field_event &event) {
    static_cast<collector *>(context)->events.push_back(event);
}

bool is_number_word(const std::string &word) {
    if (word.empty()) {
        return false;
    }
    char *end = nullptr;
    std::strtod(word.c_str(), &end);
    return end == word.c_str() + word.size();
}

// Positions in the kept text: the line starts are indexed once, so every
// finding costs a binary search however large the file.
class locator {
  public:
    explicit locator(const std::string &text) : text_(text) {
        line_starts_.push_back(0);
        for (std::size_t k = 0; k < text_.size(); ++k) {
            if (text_[k] == '\n') {
                line_starts_.push_back(static_cast<long long>(k) + 1);
            }
        }
    }
    finding at(long long offset, std::string message, bool note = false) const {
        if (offset > static_cast<long long>(text_.size())) {
            return finding{0, 0, std::move(message), note}; // past the kept text
        }
        const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
        const long long line = after - line_starts_.begin();
        return finding{line, offset - *(after - 1) + 1, std::move(message), note};
    }
    long long line_start(long long line) const {
        return line_starts_[static_cast<std::size_t>(line - 1)];
    }
    long long lines() const { return static_cast<long long>(line_starts_.size()); }
    // The raw word that starts at `offset`, shortened for quoting.
    std::string raw_word_at(long long offset) const {
        std::string word;
        for (auto k = static_cast<std::size_t>(offset); k < text_.size() && word.size() < 24; ++k) {
            if (is_white_space(static_cast<unsigned char>(text_[k]))) {
                break;
            }
            word.push_back(text_[k]);
        }
        return word;
    }
    std::string word_at(long long offset) const { return printable(raw_word_at(offset)); }
    // The white-space separated words of one line.
    std::vector<std::string> words_of_line(long long line) const {
        std::vector<std::string> words;
        const auto end =
            line < lines() ? static_cast<std::size_t>(line_start(line + 1)) : text_.size();
        std::string word;
        for (auto k = static_cast<std::size_t>(line_start(line)); k <= end; ++k) {
            if (k == end || is_white_space(static_cast<unsigned char>(text_[k]))) {
                if (!word.empty()) {
                    words.push_back(word);
                }
                word.clear();
            } else {
                word.push_back(text_[k]);
            }
        }
        return words;
    }
    std::string slice(long long start, long long end) const {
        if (start >= static_cast<long long>(text_.size())) {
            return "";
        }
        return text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    }
    bool at_end(long long offset) const { return offset >= static_cast<long long>(text_.size()); }
    char at_char(long long offset) const {
        return at_end(offset) ? '\0' : text_[static_cast<std::size_t>(offset)];
    }

  private:
    const std::string &text_;
    std::vector<long long> line_starts_;
};

std::string pattern_place(const field_event &event) {
    return std::string(event.kind == field_kind::input ? "input" : "target") +
           " value of example " + std::to_string(event.example) + ", node " +
           std::to_string(event.index);
}

// Why a word that should be a number is not one, when a common cause shows.
std::string likely_cause(const std::string &word) {
    if (word.rfind("\xef\xbb\xbf", 0) == 0) {
        return ": the file starts with a byte-order mark, which kerno reads as text; save it "
               "without one";
    }
    if (word.find("\xe2\x88\x92") != std::string::npos) {
        return ": a typographic minus sign (U+2212), where kerno needs the ASCII hyphen-minus -";
    }
    if (std::any_of(word.begin(), word.end(), [](char c) { return (c & 0x80) != 0; })) {
        return ": it holds bytes outside ASCII, which kerno never reads as part of a number";
    }
    return "";
}

// Optimal string alignment distance: insertions, deletions, substitutions
// and swaps of neighbours each cost 1 ("trian" is one from "train").
std::size_t edit_distance(const std::string &a, const std::string &b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t x = 0; x <= a.size(); ++x) {
        for (std::size_t y = 0; y <= b.size(); ++y) {
            if (x == 0 || y == 0) {
                d[x][y] = x + y;
                continue;
            }
            d[x][y] = std::min({d[x - 1][y] + 1, d[x][y - 1] + 1,
                                d[x - 1][y - 1] + (a[x - 1] == b[y - 1] ? 0 : 1)});
            if (x > 1 && y > 1 && a[x - 1] == b[y - 2] && a[x - 2] == b[y - 1]) {
                d[x][y] = std::min(d[x][y], d[x - 2][y - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

bool looks_like_train(const std::string &word) {
    std::string lower;
    for (char c : word) {
        lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    return lower.rfind("train", 0) == 0 || std::string("train").rfind(lower, 0) == 0 ||
           edit_distance(lower, "train") <= 2;
}

long long count_in(int first, int last) {
    return last >= first ? static_cast<long long>(last) - first + 1 : 0;
}

// Where the pattern rows are laid out one example per line (each block's
// rows on lines of their own), the first row whose number of values differs
// from its block's: the place to mend when kerno reads shifted values.
std::vector<finding> misshapen_row(const locator &where, long long first_line) {
    const struct {
        const char *name;
        long long values;
    } blocks[2] = {{"input", count_in(first_node_in_input, last_node_in_input)},
                   {"target", count_in(first_node_in_output, last_node_in_output)}};
    const int block_count = train == 1 ? 2 : 1;
    long long line = first_line;
    for (int b = 0; b < block_count; ++b) {
        std::vector<std::pair<long long, std::size_t>> rows; // line, number of values
        while (static_cast<int>(rows.size()) < num_of_train_egs && line <= where.lines()) {
            const std::vector<std::string> words = where.words_of_line(line);
            if (!words.empty()) {
                if (!std::all_of(words.begin(), words.end(), is_number_word)) {
                    break; // not a pattern row: a description, or text kerno rejects
                }
                rows.emplace_back(line, words.size());
            }
            ++line;
        }
        const auto matching = std::count_if(rows.begin(), rows.end(), [&](const auto &row) {
            return static_cast<long long>(row.second) == blocks[b].values;
        });
        if (rows.size() < 2 || matching * 2 <= static_cast<long long>(rows.size())) {
            return {}; // not laid out one example per line
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const auto held = static_cast<long long>(rows[r].second);
            if (held != blocks[b].values) {
                const bool short_row = held < blocks[b].values;
                return {
                    where.at(where.line_start(rows[r].first),
                             "the " + std::string(blocks[b].name) + " row of example " +
                                 std::to_string(r + 1) + " holds " + std::to_string(held) +
                                 " value" + (held == 1 ? "" : "s") + " where each row holds " +
                                 std::to_string(blocks[b].values) + ": " +
                                 (short_row ? "a value is missing" : "there is a value too many") +
                                 ", and kerno reads across line ends, so every later value "
                                 "shifts")};
            }
        }
    }
    return {};
}

// The pattern rows as laid out one example per line: where they are and
// how many values each holds, up to the first line that is not all numbers.
struct laid_out_row {
    long long line;
    std::size_t values;
    bool after_blank; // a blank line comes before it
};

std::vector<laid_out_row> rows_from(const locator &where, long long first_line) {
    std::vector<laid_out_row> rows;
    bool blank = false;
    for (long long line = first_line; line <= where.lines(); ++line) {
        const std::vector<std::string> words = where.words_of_line(line);
        if (words.empty()) {
            blank = true;
            continue;
        }
        if (!std::all_of(words.begin(), words.end(), is_number_word)) {
            break;
        }
        rows.push_back({line, words.size(), blank && !rows.empty()});
        blank = false;
    }
    return rows;
}

// Where every row holds its block's number of values and both blocks have
// the same number of rows, but not the header's: the count is what is wrong,
// not a row (kerno reads the count and takes the values across line ends).
std::vector<finding> count_disagrees(const locator &where, long long first_line,
                                     long long count_start) {
    const auto inputs = static_cast<std::size_t>(count_in(first_node_in_input, last_node_in_input));
    const auto targets =
        static_cast<std::size_t>(count_in(first_node_in_output, last_node_in_output));
    const std::vector<laid_out_row> rows = rows_from(where, first_line);
    std::size_t input_rows = 0;
    while (input_rows < rows.size() && rows[input_rows].values == inputs &&
           !(input_rows > 0 && rows[input_rows].after_blank)) {
        ++input_rows;
    }
    std::size_t target_rows = 0;
    if (train == 1) {
        // Blocks of equal width part at the blank line between them.
        while (input_rows + target_rows < rows.size() &&
               rows[input_rows + target_rows].values == targets &&
               !(target_rows > 0 && rows[input_rows + target_rows].after_blank)) {
            ++target_rows;
        }
    }
    const std::size_t laid_out = input_rows;
    if (inputs == 0 || laid_out == 0 || input_rows + target_rows != rows.size() ||
        (train == 1 && (targets == 0 || target_rows != laid_out)) ||
        static_cast<long long>(laid_out) == num_of_train_egs) {
        return {};
    }
    auto lines = [&](std::size_t first, std::size_t count) {
        return "lines " + std::to_string(rows[first].line) + " to " +
               std::to_string(rows[first + count - 1].line);
    };
    std::string where_rows = "input rows on " + lines(0, input_rows);
    if (train == 1) {
        where_rows += ", target rows on " + lines(input_rows, target_rows);
    }
    return {where.at(count_start, "the number of examples is " + std::to_string(num_of_train_egs) +
                                      ", but the rows are laid out for " +
                                      std::to_string(laid_out) + " examples (" + where_rows +
                                      "): the count and the rows disagree, and kerno reads " +
                                      std::to_string(std::max(0, num_of_train_egs)) +
                                      " examples' values across line ends as they come")};
}

// What one reading of the file leaves for the passes that judge it.
struct reading {
    kept_text kept;
    collector seen;
    long long leftover = -1;         // where the text after the last value starts
    bool leftover_is_number = false; // and whether it reads as a number
};

// Pass 1: kerno's reader reads the file once; the tap keeps its bytes, the
// observer its fields; then a short look past the last value.
bool read_with_kerno(const std::string &path, definition_report &report, reading &read) {
    platform::stream *file = platform::open_for_reading(path.c_str());
    if (file == nullptr) {
        return false;
    }
    report.opened = true;
    text_input in{file};
    in.tap = keep_byte;
    in.tap_context = &read.kept;
    char message[definition_message_capacity] = "";
    report.read = read_definition(in, path.c_str(), message, collect, &read.seen);
    report.kerno_message = message;
    while (!report.kerno_message.empty() && report.kerno_message.back() == '\n') {
        report.kerno_message.pop_back();
    }
    // Anything after the last value is never read by kerno: fine for a
    // description, but numbers there mean the file holds more values than
    // the header asks for. Read a little further, for that and for quoting.
    if (report.read) {
        skip_white_space(in);
        read.leftover = in.offset;
        float value = 0.0f;
        read.leftover_is_number = read_real(in, value);
    }
    // Kerno's reader met a failed read (a device error, a folder): kerno then
    // takes the file as one it cannot open, whatever the fields said.
    const bool kerno_read_failed = in.read_failed;
    // Read on through the same text-mode filter as kerno (CR dropped, Ctrl-Z
    // ends the text); the tap keeps each byte. A failed read ends it too.
    for (int k = 0; k < look_ahead_bytes && read_character(in) >= 0; ++k) {
    }
    platform::close_file(file);
    if (kerno_read_failed) {
        report.read = false;
        report.read_failed = true;
        report.kerno_message = "The file \"" + printable(path) +
                               "\" does not exist in the current directory (a read failed after " +
                               std::to_string(in.offset) + " bytes)";
    }
    return true;
}

// What the field pass learns beyond its findings, for the later passes.
struct field_facts {
    long long failed_at = -1; // where reads started failing, if they did
    long long header_start[7] = {-1, -1, -1, -1, -1, -1, -1};
    long long type_word_end = -1;
    std::vector<finding> ends_early; // "the file ends before ...": only true when kerno reads on
};

// A header number with a leading zero is read in octal.
void octal_finding(const locator &where, const field_event &event, const std::string &token,
                   const std::string &place, definition_report &report) {
    const std::size_t digits = token.find_first_not_of("+-");
    const bool octal =
        digits != std::string::npos && token.size() > digits && token[digits] == '0' &&
        (token.size() == digits + 1 || (token[digits + 1] != 'x' && token[digits + 1] != 'X'));
    const char next = where.at_char(event.end);
    const long value = std::strtol(token.c_str(), nullptr, 8);
    if (octal && (next == '8' || next == '9')) {
        report.problems.push_back(where.at(
            event.start, place + " \"" + where.word_at(event.start) +
                             "\" has a leading zero: it is read in octal as " +
                             std::to_string(value) + " (from \"" + token + "\"), and the " +
                             std::string(1, next) + " that follows becomes the next field"));
    } else if (octal && value != std::strtol(token.c_str(), nullptr, 10)) {
        report.problems.push_back(where.at(
            event.start, place + " \"" + token + "\" has a leading zero: it is read in octal, as " +
                             std::to_string(value)));
    }
}

// Pass 2: every field as kerno read it: the type word, fields that are not
// numbers, octal header numbers, inputs that are not finite, targets out of
// range.
field_facts field_findings(const locator &where, const reading &read, definition_report &report) {
    field_facts facts;
    int failures_after_first = 0;
    for (const field_event &event : read.seen.events) {
        const std::string token = where.slice(event.start, event.end);
        if (event.kind == field_kind::type_word) {
            report.type_word_read = event.read;
            report.type_word = event.read ? where.word_at(event.start) : "";
            facts.type_word_end = event.end;
            if (!event.read) {
                report.problems.push_back(where.at(
                    event.start, "the file ends before the type word: the network is not trained"));
            } else if (train != 1 && looks_like_train(where.raw_word_at(event.start))) {
                report.problems.push_back(where.at(
                    event.start, "the type word \"" + report.type_word +
                                     "\" is not exactly \"train\": kerno "
                                     "will not train the network and reads no target patterns"));
            }
            continue;
        }
        if (event.kind == field_kind::header) {
            facts.header_start[event.index] = event.start;
        }
        const std::string place = event.kind == field_kind::header
                                      ? std::string("the ") + header_names[event.index]
                                      : "the " + pattern_place(event);
        if (!event.read) {
            if (where.at_end(event.start) && !read.kept.cut) {
                facts.ends_early.push_back(where.at(event.start, "the file ends before " + place +
                                                                     ": kerno gives no message "
                                                                     "and uses 0"));
            } else if (facts.failed_at < 0) {
                facts.failed_at = event.start;
                const std::string word = where.raw_word_at(event.start);
                report.problems.push_back(where.at(
                    event.start, place + " is not a number (\"" + printable(word) +
                                     "\"): it stays 0, and every later number fails at the same "
                                     "place" +
                                     likely_cause(word)));
            } else {
                ++failures_after_first;
            }
            continue;
        }
        if (event.kind == field_kind::header) {
            octal_finding(where, event, token, place, report);
        }
        if (event.kind == field_kind::input && !std::isfinite(i[event.example][event.index])) {
            report.problems.push_back(where.at(
                event.start, "the " + pattern_place(event) + " \"" + printable(token) +
                                 "\" is not a finite number: the outputs become NaN and the "
                                 "network cannot learn"));
        }
        if (event.kind == field_kind::target) {
            const float target = t[event.example][event.index];
            if (!(target >= 0.0f && target <= 1.0f)) {
                report.problems.push_back(
                    where.at(event.start, "the " + pattern_place(event) + " \"" + printable(token) +
                                              "\" lies outside 0 to 1: a "
                                              "sigmoid unit can never reach it"));
            }
        }
    }
    if (failures_after_first > 0) {
        report.problems.push_back(
            where.at(facts.failed_at, std::to_string(failures_after_first) +
                                          " later field(s) fail at this same place and "
                                          "stay 0"));
    }
    return facts;
}

// Pass 3: ranges and counts kerno accepts but nobody means.
void range_findings(const locator &where, const field_facts &facts, definition_report &report) {
    const struct {
        int field;
        int first, last;
        const char *what;
    } empty_layers[] = {
        {0, first_node_in_input, last_node_in_input,
         "no input node: every example looks the same to the network"},
        {2, first_node_in_hidden, last_node_in_hidden,
         "no hidden node: every output stays 0.5 and the network cannot learn"},
        {4, first_node_in_output, last_node_in_output,
         "no output node: there is nothing to learn, and kerno says training completed at "
         "1 cycles with error 0"},
    };
    for (const auto &layer : empty_layers) {
        if (layer.first > layer.last) {
            report.problems.push_back(where.at(facts.header_start[layer.field],
                                               "the range " + std::to_string(layer.first) + " to " +
                                                   std::to_string(layer.last) +
                                                   " is empty (its first node is above its "
                                                   "last), so there is " +
                                                   layer.what));
        }
    }
    if (num_of_train_egs < 0) {
        report.problems.push_back(where.at(
            facts.header_start[6], "the number of examples is " + std::to_string(num_of_train_egs) +
                                       ": kerno reads it as no examples at all"));
    }
}

// Pass 4: values that end short or are left over. They show where the file
// ends; the cause is named where the layout shows it: the count of examples
// when every row agrees with the others, else the row that differs.
void layout_findings(const locator &where, const reading &read, const field_facts &facts,
                     definition_report &report) {
    const bool shifted = !facts.ends_early.empty() || read.leftover_is_number ||
                         (!report.read && facts.type_word_end >= 0);
    std::vector<finding> cause;
    if (shifted && facts.type_word_end >= 0 && facts.failed_at < 0 && !read.kept.cut) {
        const long long first_line = where.at(facts.type_word_end, "").line + 1;
        if (facts.header_start[6] >= 0) {
            cause = count_disagrees(where, first_line, facts.header_start[6]);
        }
        if (cause.empty()) {
            cause = misshapen_row(where, first_line);
        }
    }
    report.problems.insert(report.problems.end(), cause.begin(), cause.end());
    if (report.read && cause.empty()) {
        report.problems.insert(report.problems.end(), facts.ends_early.begin(),
                               facts.ends_early.end());
    }
    if (!report.read) {
        // An empty or blank file: kerno's message speaks of node numbers
        // it never read, so say first why they are all 0.
        if (!report.read_failed && facts.header_start[0] >= 0 &&
            where.at_end(facts.header_start[0]) && !read.kept.cut) {
            report.problems.push_back(finding{
                0, 0, "the file holds no values (it is empty or blank): every node number is 0"});
        }
        report.problems.push_back(
            finding{0, 0, "kerno refuses this file: " + report.kerno_message});
    } else if (read.leftover_is_number && facts.failed_at < 0 && cause.empty()) {
        const long long line = where.at(read.leftover, "").line;
        std::vector<std::string> words;
        if (line > 0) {
            words = where.words_of_line(line);
        }
        if (std::all_of(words.begin(), words.end(), is_number_word)) {
            report.problems.push_back(
                where.at(read.leftover, "values are left over after the last one needed (from \"" +
                                            where.word_at(read.leftover) +
                                            "\"): kerno never reads them; check the number of "
                                            "examples and the node ranges"));
        } else {
            report.problems.push_back(where.at(
                read.leftover,
                "the text after the last value starts with a number (\"" +
                    where.word_at(read.leftover) +
                    "\"): kerno never reads past the last value, so as a description it is "
                    "harmless",
                true));
        }
    }
}

} // namespace

std::string printable(const std::string &text) {
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte < 127) {
            out.push_back(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    return out;
}

bool has_problems(const definition_report &report) {
    return std::any_of(report.problems.begin(), report.problems.end(),
                       [](const finding &each) { return !each.note; });
}

std::string describe_check(const std::string &shown, const definition_report &report,
                           std::size_t &problems) {
    std::string out = shown + ": " + describe_layers() + "\n";
    const int examples = num_of_train_egs > 0 ? num_of_train_egs : 0;
    const std::string counted = std::to_string(examples) + " example" + (examples == 1 ? "" : "s");
    if (report.type_word_read) {
        out += shown + ": " + counted + ", type word \"" + report.type_word + "\": " +
               (train == 1 ? "kerno trains this network"
                           : "kerno only runs this network, without targets or training") +
               "\n";
    } else {
        out += shown + ": " + counted + ", no type word\n";
    }
    for (const finding &each : report.problems) {
        const std::string text = (each.note ? "note: " : "") + each.text;
        out += each.line > 0 ? shown + ":" + std::to_string(each.line) + ":" +
                                   std::to_string(each.column) + ": " + text + "\n"
                             : shown + ": " + text + "\n";
        problems += each.note ? 0 : 1;
    }
    return out;
}

std::string describe_layers() {
    auto layer = [](const char *name, int first, int last) {
        std::string text =
            std::string(name) + " nodes " + std::to_string(first) + " to " + std::to_string(last);
        const long long count = count_in(first, last);
        return text + (count == 0 ? " (none)" : " (" + std::to_string(count) + ")");
    };
    return layer("input", first_node_in_input, last_node_in_input) + ", " +
           layer("hidden", first_node_in_hidden, last_node_in_hidden) + ", " +
           layer("output", first_node_in_output, last_node_in_output);
}

definition_report check_definition(const std::string &path) {
    definition_report report;
    reading read;
    if (!read_with_kerno(path, report, read)) {
        return report;
    }
    const locator where(read.kept.text);
    const field_facts facts = field_findings(where, read, report);
    if (report.read) {
        range_findings(where, facts, report);
    }
    layout_findings(where, read, facts, report);
    if (read.kept.cut) {
        report.problems.push_back(finding{
            0, 0,
            "kerno reads more than " + std::to_string(kept_text_limit >> 20) +
                " MiB of this file before its last value; the check keeps no more, so places "
                "after that are not shown",
            true});
    }
    return report;
}

} // namespace kerno::tool
