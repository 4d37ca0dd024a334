// The check of a definition file. kerno's reader does the reading; an
// observer notes where each field started and ended, and the findings are
// worked out from those positions in the file's text as kerno sees it
// (carriage returns dropped, nothing after a Ctrl-Z).
#include "definition_check.h"

#include <cstdio>
#include <cstdlib>

#include "definition_reader.h"
#include "formatted_input.h"
#include "network_state.h"
#include "platform.h"

namespace kerno::tool {

namespace {

const char *const header_names[7] = {"first input node",  "last input node",   "first hidden node",
                                     "last hidden node",  "first output node", "last output node",
                                     "number of examples"};

// The file's text as kerno's reader gets it (through the same platform
// stream: carriage returns dropped, nothing after a Ctrl-Z), for positions
// and quoting.
std::string text_as_read(const std::string &path) {
    std::string text;
    platform::stream *file = platform::open_for_reading(path.c_str());
    if (file != nullptr) {
        text_input in{file};
        for (int c = read_character(in); c != platform::end_of_stream; c = read_character(in)) {
            text.push_back(static_cast<char>(c));
        }
        platform::close_file(file);
    }
    return text;
}

struct collector {
    std::vector<field_event> events;
};

void collect(void *context, const field_event &event) {
    static_cast<collector *>(context)->events.push_back(event);
}

class locator {
  public:
    explicit locator(const std::string &text) : text_(text) {}
    finding at(long long offset, std::string message) const {
        long long line = 1;
        long long column = 1;
        for (long long k = 0; k < offset && k < static_cast<long long>(text_.size()); ++k) {
            if (text_[static_cast<std::size_t>(k)] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return finding{line, column, std::move(message)};
    }
    // The word that starts at `offset`, shortened for quoting.
    std::string word_at(long long offset) const {
        std::string word;
        for (auto k = static_cast<std::size_t>(offset); k < text_.size() && word.size() < 24; ++k) {
            const char c = text_[k];
            if (is_white_space(static_cast<unsigned char>(c))) {
                break;
            }
            word.push_back(c >= 32 && c < 127 ? c : '?');
        }
        return word;
    }
    std::string slice(long long start, long long end) const {
        return text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    }
    bool at_end(long long offset) const { return offset >= static_cast<long long>(text_.size()); }
    char at_char(long long offset) const {
        return at_end(offset) ? '\0' : text_[static_cast<std::size_t>(offset)];
    }

  private:
    const std::string &text_;
};

std::string pattern_place(const field_event &event) {
    return std::string(event.kind == field_kind::input ? "input" : "target") +
           " value of example " + std::to_string(event.example) + ", node " +
           std::to_string(event.index);
}

bool looks_like_train(const std::string &word) {
    std::string lower;
    for (char c : word) {
        lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    return lower.rfind("train", 0) == 0 || std::string("train").rfind(lower, 0) == 0;
}

} // namespace

std::string describe_layers() {
    auto layer = [](const char *name, int first, int last) {
        std::string text =
            std::string(name) + " nodes " + std::to_string(first) + " to " + std::to_string(last);
        const int count = nodes_in(first, last);
        return text + (count == 0 ? " (none)" : " (" + std::to_string(count) + ")");
    };
    return layer("input", first_node_in_input, last_node_in_input) + ", " +
           layer("hidden", first_node_in_hidden, last_node_in_hidden) + ", " +
           layer("output", first_node_in_output, last_node_in_output);
}

definition_report check_definition(const std::string &path) {
    definition_report report;
    platform::stream *file = platform::open_for_reading(path.c_str());
    if (file == nullptr) {
        return report;
    }
    report.opened = true;
    const std::string text = text_as_read(path);
    text_input in{file};
    collector seen;
    char message[definition_message_capacity] = "";
    report.read = read_definition(in, path.c_str(), message, collect, &seen);
    report.kerno_message = message;
    while (!report.kerno_message.empty() && report.kerno_message.back() == '\n') {
        report.kerno_message.pop_back();
    }

    const locator where(text);
    long long failed_at = -1; // where reads started failing, if they did
    int failures_after_first = 0;
    for (const field_event &event : seen.events) {
        const std::string token = where.slice(event.start, event.end);
        if (event.kind == field_kind::type_word) {
            report.type_word_read = event.read;
            report.type_word = event.read ? where.word_at(event.start) : "";
            if (!event.read) {
                report.problems.push_back(where.at(
                    event.start, "the file ends before the type word: the network is not trained"));
            } else if (report.type_word != "train" && looks_like_train(report.type_word)) {
                report.problems.push_back(where.at(
                    event.start, "the type word \"" + report.type_word +
                                     "\" is not exactly \"train\": kerno "
                                     "will not train the network and reads no target patterns"));
            }
            continue;
        }
        const std::string place = event.kind == field_kind::header
                                      ? std::string("the ") + header_names[event.index]
                                      : "the " + pattern_place(event);
        if (!event.read) {
            if (where.at_end(event.start)) {
                report.problems.push_back(
                    where.at(event.start, "the file ends before " + place +
                                              ": kerno gives no message and uses 0"));
            } else if (failed_at < 0) {
                failed_at = event.start;
                report.problems.push_back(where.at(
                    event.start, place + " is not a number (\"" + where.word_at(event.start) +
                                     "\"): it stays "
                                     "0, and every later number fails at the same place"));
            } else {
                ++failures_after_first;
            }
            continue;
        }
        if (event.kind == field_kind::header) {
            std::size_t digits = token.find_first_not_of("+-");
            const bool octal = digits != std::string::npos && token.size() > digits + 1 &&
                               token[digits] == '0' && token[digits + 1] != 'x' &&
                               token[digits + 1] != 'X';
            const char next = where.at_char(event.end);
            if (token.size() == digits + 1 && token[digits] == '0' &&
                (next == '8' || next == '9')) {
                report.problems.push_back(
                    where.at(event.start, place + " \"" + where.word_at(event.start) +
                                              "\" has a leading zero: it is "
                                              "read in octal as 0, and the " +
                                              std::string(1, next) +
                                              " that follows becomes the next field"));
            } else if (octal && std::strtol(token.c_str(), nullptr, 8) !=
                                    std::strtol(token.c_str(), nullptr, 10)) {
                const long value = std::strtol(token.c_str(), nullptr, 8);
                report.problems.push_back(
                    where.at(event.start, place + " \"" + token +
                                              "\" has a leading zero: it is read in octal, as " +
                                              std::to_string(value)));
            }
        }
        if (event.kind == field_kind::target) {
            const float target = t[event.example][event.index];
            if (!(target >= 0.0f && target <= 1.0f)) {
                report.problems.push_back(
                    where.at(event.start, "the " + pattern_place(event) + " \"" + token +
                                              "\" lies outside 0 to 1: a "
                                              "sigmoid unit can never reach it"));
            }
        }
    }
    if (failures_after_first > 0) {
        report.problems.push_back(
            where.at(failed_at, std::to_string(failures_after_first) +
                                    " later field(s) fail at this same place and "
                                    "stay 0"));
    }
    if (!report.read) {
        report.problems.push_back(
            finding{0, 0, "kerno refuses this file: " + report.kerno_message});
    } else {
        // Anything after the last value is never read: fine for a description,
        // but a number there means the file holds more values than the header
        // asks for.
        skip_white_space(in);
        const long long leftover = in.offset;
        float value = 0.0f;
        if (failed_at < 0 && read_real(in, value)) {
            report.problems.push_back(
                where.at(leftover, "values are left over after the last one needed (from \"" +
                                       where.word_at(leftover) +
                                       "\"): kerno never reads them; check the number of "
                                       "examples and the node ranges"));
        }
    }
    platform::close_file(file);
    return report;
}

} // namespace kerno::tool
