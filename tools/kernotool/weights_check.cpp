// The weights file's fit. kerno's loader gives a weight that finds no number
// nothing, so it keeps its starting value silently; this says how many
// numbers there were and where reading stopped.
#include "weights_check.h"

#include <algorithm>
#include <cstdlib>

#include "definition_check.h"
#include "engine/network_state.h"
#include "platform/platform.h"
#include "text/formatted_input.h"

namespace kerno::tool {

namespace {

struct reading_place {
    long long line_ends = 0;
    std::string field; // the bytes taken since the field started, for quoting
};

void note_byte(void *context, int byte) {
    auto *place = static_cast<reading_place *>(context);
    if (byte == '\n') {
        ++place->line_ends;
    }
    if (place->field.size() < 32) {
        place->field.push_back(static_cast<char>(byte));
    }
}

long long weights_in_network() {
    const long long hidden = nodes_in(first_node_in_hidden, last_node_in_hidden);
    return nodes_in(first_node_in_input, last_node_in_input) * hidden +
           hidden * nodes_in(first_node_in_output, last_node_in_output);
}

// The k-th weight of the file order (0-based, below the network's count):
// its lower and upper node.
struct weight_place {
    bool first_block;
    int from, to;
};

weight_place place_of(long long k) {
    const long long hidden = nodes_in(first_node_in_hidden, last_node_in_hidden);
    const long long first_block = nodes_in(first_node_in_input, last_node_in_input) * hidden;
    if (k < first_block) {
        return {true, first_node_in_input + static_cast<int>(k / hidden),
                first_node_in_hidden + static_cast<int>(k % hidden)};
    }
    const long long outputs = nodes_in(first_node_in_output, last_node_in_output);
    k -= first_block;
    return {false, first_node_in_hidden + static_cast<int>(k / outputs),
            first_node_in_output + static_cast<int>(k % outputs)};
}

// The tool reads no further than the last weight and a bounded look past it:
// a file of endless bytes (/dev/zero) has no end to find.
constexpr int look_ahead_bytes = 4096;
constexpr std::size_t quoted_word_bytes = 24;

// Skips white space, at most `limit` bytes of it; true when a field starts.
bool field_follows(text_input &in, int limit) {
    for (int k = 0; k < limit; ++k) {
        const int c = read_character(in);
        if (c == platform::end_of_stream) {
            return false;
        }
        if (!is_white_space(c)) {
            in.pushed_back = c; // given back, as the reader's own look-ahead
            --in.offset;
            return true;
        }
    }
    return false;
}

// The field that starts here, at most `limit` bytes of it (a word of
// endless bytes is quoted by its start).
std::string bounded_word(text_input &in, std::size_t limit) {
    std::string word;
    while (word.size() < limit) {
        const int c = read_character(in);
        if (c == platform::end_of_stream || is_white_space(c)) {
            break;
        }
        word.push_back(static_cast<char>(c));
    }
    return word;
}

} // namespace

std::string weight_name(long long k) {
    const weight_place place = place_of(k);
    return std::string(place.first_block ? "input " : "hidden ") + std::to_string(place.from) +
           (place.first_block ? " to hidden " : " to output ") + std::to_string(place.to);
}

weights_report inspect_weights(const std::string &path, bool load) {
    weights_report report;
    report.expected = weights_in_network();
    platform::stream *file = platform::open_for_reading(path.c_str());
    if (file == nullptr) {
        return report;
    }
    report.opened = true;
    reading_place place;
    text_input in{file};
    in.tap = note_byte;
    in.tap_context = &place;
    // One "%f " field per weight, as kerno's loader reads: a failed field
    // leaves its weight alone, and the next field starts where it stopped.
    long long failed_at = -1;
    for (long long k = 0; k < report.expected; ++k) {
        skip_white_space(in); // only to know the line; the read would skip it too
        const long long line = place.line_ends + 1;
        const long long start = in.offset;
        float value = 0.0f;
        if (!read_real(in, value)) {
            if (report.first_missing < 0) {
                report.first_missing = k;
            }
            if (!in.end_reached && report.stop_line == 0) {
                report.stop_line = line;
                failed_at = start;
            }
            continue;
        }
        // A number that ran into the end has nothing after it, not even a
        // line end: the file may have been cut inside it.
        report.cut_number = in.end_reached;
        skip_white_space(in);
        if (load) {
            const weight_place slot = place_of(k);
            w[slot.from][slot.to] = value;
        }
        ++report.numbers;
    }
    if (report.stop_line > 0 && in.offset == failed_at) {
        // Every later field failed at the same place: quote the word there.
        report.stop_word = printable(bounded_word(in, quoted_word_bytes));
    } else if (report.stop_line == 0 && field_follows(in, look_ahead_bytes)) {
        // A field after the last weight that starts as "%f" reads a number.
        const long long line = place.line_ends + 1;
        const std::string word = bounded_word(in, 64);
        char *end = nullptr;
        std::strtod(word.c_str(), &end);
        if (end != word.c_str()) {
            report.extra_line = line;
        }
    }
    if (in.read_failed) {
        report.read_failed_at = in.offset;
    }
    platform::close_file(file);
    return report;
}

bool weights_fit(const weights_report &report) {
    return report.opened && report.read_failed_at < 0 && report.numbers == report.expected &&
           report.stop_line == 0 && !report.cut_number && report.extra_line == 0;
}

std::string describe_weights_problems(const weights_report &report) {
    if (report.read_failed_at >= 0) {
        // Whatever was read before, kerno's loader takes the file as missing.
        return "a read failed after " + std::to_string(report.read_failed_at) +
               " bytes: kerno stops, as for a file that does not exist\n";
    }
    std::string text;
    if (report.stop_line > 0) {
        text +=
            "line " + std::to_string(report.stop_line) + ": " +
            (report.stop_word.empty() ? std::string("a field") : "\"" + report.stop_word + "\"") +
            " is not a number: kerno keeps the starting value of " +
            weight_name(report.first_missing) + "\n";
    }
    if (report.extra_line > 0) {
        text += "line " + std::to_string(report.extra_line) + ": a number beyond the network's " +
                std::to_string(report.expected) +
                " weights: the file is for a larger network, or the definition changed\n";
    } else if (report.numbers < report.expected && report.stop_line == 0) {
        text += "the file holds " + std::to_string(report.numbers) + " weight" +
                (report.numbers == 1 ? "" : "s") + " where the network has " +
                std::to_string(report.expected) + ": from " + weight_name(report.first_missing) +
                " on, kerno keeps the random starting values\n";
    } else if (report.numbers < report.expected) {
        text += "the file gives " + std::to_string(report.numbers) + " of the network's " +
                std::to_string(report.expected) + " weights\n";
    }
    if (report.cut_number) {
        text += "the last number ends the file with no line end after it: the file may have "
                "been cut in the middle of that number\n";
    }
    return text;
}

} // namespace kerno::tool
