// The network definition reader: the seven header integers, the type word,
// the pattern blocks with their end-of-file tests, and the checks that the
// definition fits the state. The file's name is asked for by init (dialogue.cpp).
#include "text/definition_reader.h"

#include <cstdio>
#include <cstring>

#include "text/console.h"
#include "text/formatted_input.h"
#include "engine/network_state.h"
#include "platform/platform.h"

namespace kerno {

namespace {

struct layer {
    const char *name;
    int first;
    int last;
    bool empty() const { return first > last; }
};

// The state has slots for node numbers 0..29 and examples 1..29, and the two
// weight blocks must not share cells. A definition outside that is refused
// before anything is written into the arrays. The units check comes first and
// keeps its own message. Returns false with the message when refused.
bool definition_fits(char *message) {
    if (last_node_in_output > highest_node) {
        std::snprintf(message, definition_message_capacity,
                      "The number of units cannot exceed %i.\n", node_slots);
        return false;
    }
    const layer layers[3] = {{"input", first_node_in_input, last_node_in_input},
                             {"hidden", first_node_in_hidden, last_node_in_hidden},
                             {"output", first_node_in_output, last_node_in_output}};
    for (const layer &each : layers) {
        if (!each.empty() && (each.first < 0 || each.last > highest_node)) {
            std::snprintf(message, definition_message_capacity,
                          "The %s nodes %i to %i must lie within the node numbers 0 to %i.\n\n",
                          each.name, each.first, each.last, highest_node);
            return false;
        }
    }
    for (int lower = 0; lower < 3; ++lower) {
        for (int upper = lower + 1; upper < 3; ++upper) {
            const layer &a = layers[lower];
            const layer &b = layers[upper];
            if (!a.empty() && !b.empty() && a.first <= b.last && b.first <= a.last) {
                std::snprintf(message, definition_message_capacity,
                              "The %s nodes %i to %i and the %s nodes %i to %i share node "
                              "numbers.\n\n",
                              a.name, a.first, a.last, b.name, b.first, b.last);
                return false;
            }
        }
    }
    if (num_of_train_egs > most_examples) {
        std::snprintf(message, definition_message_capacity,
                      "The number of training examples cannot exceed %i.\n\n", most_examples);
        return false;
    }
    return true;
}

struct reading {
    text_input &in;
    field_observer observer;
    void *context;

    // Skipping white space before a read changes nothing the read would not
    // do itself; it only marks where the field starts.
    template <typename Read> bool field(field_kind kind, int index, int example, Read read) {
        skip_white_space(in);
        const long long start = in.offset;
        const bool stored = read();
        if (observer != nullptr) {
            observer(context, field_event{kind, index, example, start, in.offset, stored});
        }
        return stored;
    }
};

// Reads one pattern block, example by example and node by node. The
// end-of-file indicator is tested before each value, never after.
bool read_patterns(reading &reader, field_kind kind, float (*pattern)[node_slots], int first_node,
                   int last_node) {
    for (int example = 1; example <= num_of_train_egs; ++example) {
        for (int node = first_node; node <= last_node; ++node) {
            if (reader.in.end_reached) {
                return false;
            }
            reader.field(kind, node, example,
                         [&] { return read_real(reader.in, pattern[example][node]); });
        }
    }
    return true;
}

} // namespace

bool read_definition(text_input &in, const char *file_name, char *message, field_observer observer,
                     void *context) {
    reading reader{in, observer, context};
    // The header: read results and the end of the file are not looked at; a
    // field that cannot be read leaves its variable as it was.
    int *const header[7] = {&first_node_in_input, &last_node_in_input,   &first_node_in_hidden,
                            &last_node_in_hidden, &first_node_in_output, &last_node_in_output,
                            &num_of_train_egs};
    for (int field = 0; field < 7; ++field) {
        reader.field(field_kind::header, field, 0,
                     [&] { return read_integer(in, *header[field]); });
    }
    if (!definition_fits(message)) {
        return false;
    }

    // Only "train" itself matters, so a longer word need not be kept whole.
    char network_type[8] = "";
    long long type_length = -1;
    reader.field(field_kind::type_word, 0, 0, [&] {
        type_length = read_word(in, network_type, sizeof network_type);
        return type_length >= 0;
    });
    train = (type_length == 5 && std::strcmp(network_type, "train") == 0) ? 1 : 0;

    if (!read_patterns(reader, field_kind::input, i, first_node_in_input, last_node_in_input)) {
        std::snprintf(message, definition_message_capacity,
                      "Wrong number of input patterns in file \"%s\"\n\n", file_name);
        return false;
    }
    if (train == 1 &&
        !read_patterns(reader, field_kind::target, t, first_node_in_output, last_node_in_output)) {
        std::snprintf(message, definition_message_capacity,
                      "Wrong number of input or output patterns in file \"%s\"\n\n", file_name);
        return false;
    }
    return true;
}

void read_definition_file(const char *file_name) {
    platform::stream *infile = platform::open_for_reading(file_name);
    if (infile == nullptr) {
        end_with_missing_file(file_name);
    }
    text_input in{infile};
    char message[definition_message_capacity];
    const bool read = read_definition(in, file_name, message);
    platform::close_file(infile);
    // A read that failed (a folder, a device error) ended the input early;
    // whatever the reader made of the rest is beside the point.
    if (in.read_failed) {
        end_with_missing_file(file_name);
    }
    if (!read) {
        end_with_error(message);
    }
}

} // namespace kerno
