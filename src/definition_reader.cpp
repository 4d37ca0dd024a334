// The network definition reader: the file-name dialogue, the seven header
// integers, the type word, the pattern blocks with their end-of-file tests,
// the checks that the definition fits the state, and the initial weights.
#include "definition_reader.h"

#include <cstring>

#include "console.h"
#include "formatted_input.h"
#include "network_state.h"
#include "platform.h"

namespace kerno {

namespace {

struct layer {
    const char *name;
    int first;
    int last;
    bool empty() const { return first > last; }
};

void say_file_error(const char *before_name, const char *file_name, const char *after_name) {
    say(before_name);
    say(file_name);
    say(after_name);
    end_after_error();
}

// The state has slots for node numbers 0..29 and examples 1..29, and the two
// weight blocks must not share cells. A definition outside that is refused
// here, before anything is written into the arrays.
void refuse_definitions_that_do_not_fit() {
    const layer layers[3] = {{"input", first_node_in_input, last_node_in_input},
                             {"hidden", first_node_in_hidden, last_node_in_hidden},
                             {"output", first_node_in_output, last_node_in_output}};
    for (const layer &each : layers) {
        if (!each.empty() && (each.first < 0 || each.last > highest_node)) {
            say_format("\n\nERROR: The %s nodes %i to %i must lie within the node numbers 0 "
                       "to %i.\n\n",
                       each.name, each.first, each.last, highest_node);
            end_after_error();
        }
    }
    for (int lower = 0; lower < 3; ++lower) {
        for (int upper = lower + 1; upper < 3; ++upper) {
            const layer &a = layers[lower];
            const layer &b = layers[upper];
            if (!a.empty() && !b.empty() && a.first <= b.last && b.first <= a.last) {
                say_format("\n\nERROR: The %s nodes %i to %i and the %s nodes %i to %i share "
                           "node numbers.\n\n",
                           a.name, a.first, a.last, b.name, b.first, b.last);
                end_after_error();
            }
        }
    }
    if (num_of_train_egs > most_examples) {
        say_format("\n\nERROR: The number of training examples cannot exceed %i.\n\n",
                   most_examples);
        end_after_error();
    }
}

// Reads one pattern block, example by example and node by node. The
// end-of-file indicator is tested before each value, never after.
void read_patterns(text_input &in, float (*pattern)[node_slots], int first_node, int last_node,
                   const char *message_start, const char *file_name) {
    for (int example = 1; example <= num_of_train_egs; ++example) {
        for (int node = first_node; node <= last_node; ++node) {
            if (in.end_reached) {
                say_file_error(message_start, file_name, "\"\n\n");
            }
            read_real(in, pattern[example][node]);
        }
    }
}

} // namespace

float random_weight() {
    const float range = 1.0f;
    const int x = platform::next_random() % 1000;
    // The divisor is 500.5, not 500: the values run from -1 up to just under
    // 1 in steps of 1/500.5, and zero is never drawn. Rounded once to float.
    const auto wide_range = static_cast<extended>(range);
    return static_cast<float>(static_cast<extended>(x) / 500.5L * wide_range - wide_range);
}

void draw_initial_weights() {
    for (int from = first_node_in_input; from <= last_node_in_input; ++from) {
        for (int to = first_node_in_hidden; to <= last_node_in_hidden; ++to) {
            w[from][to] = random_weight();
        }
    }
    for (int from = first_node_in_hidden; from <= last_node_in_hidden; ++from) {
        for (int to = first_node_in_output; to <= last_node_in_output; ++to) {
            w[from][to] = random_weight();
        }
    }
}

void init() {
    if (beginner != 0) {
        say("\nIf this is the first time you have run this and want to view the\n");
        say("demo enter \"char123.net\" at this prompt followed by enter.  This\n");
        say("will follow the tutorial described in the file \"kerno12s.doc\"\n");
        say("which trains the network to recognise the numerals 1, 2 and 3.\n\n");
    }
    say("Please enter the filename where the data is stored: ");
    char file_name[file_name_capacity];
    read_file_name(file_name);

    platform::stream *infile = platform::open_for_reading(file_name);
    if (infile == nullptr) {
        say_file_error("\n\nERROR: The file \"", file_name,
                       "\" does not exist in the current directory\n\n");
    }
    text_input in{infile};

    // The header: read results and the end of the file are not looked at; a
    // field that cannot be read leaves its variable as it was.
    read_integer(in, first_node_in_input);
    read_integer(in, last_node_in_input);
    read_integer(in, first_node_in_hidden);
    read_integer(in, last_node_in_hidden);
    read_integer(in, first_node_in_output);
    read_integer(in, last_node_in_output);
    read_integer(in, num_of_train_egs);

    if (last_node_in_output > highest_node) {
        say_format("\n\nERROR: The number of units cannot exceed %i.\n", node_slots);
        end_after_error();
    }
    refuse_definitions_that_do_not_fit();

    // Only "train" itself matters, so a longer word need not be kept whole.
    char network_type[8] = "";
    long long type_length = read_word(in, network_type, sizeof network_type);
    train = (type_length == 5 && std::strcmp(network_type, "train") == 0) ? 1 : 0;

    read_patterns(in, i, first_node_in_input, last_node_in_input,
                  "\n\nERROR: Wrong number of input patterns in file \"", file_name);
    if (train == 1) {
        read_patterns(in, t, first_node_in_output, last_node_in_output,
                      "\n\nERROR: Wrong number of input or output patterns in file \"", file_name);
    }
    platform::close_file(infile);

    platform::seed_generator(static_cast<unsigned>(platform::calendar_seconds() & 0xFFFF));
    draw_initial_weights();
    // old_weight_diff holds zeros from the start and nothing has written it,
    // so the first update carries no momentum.
}

} // namespace kerno
