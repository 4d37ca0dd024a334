// Saving and loading the weights. Values are written with "%f", so a weight
// read back is its six-decimal rounding; the reader takes one "%f " field per
// weight and never reads past the last weight.
#include "text/weights_file.h"

#include <cstdio>

#include "engine/network_state.h"
#include "platform/platform.h"
#include "text/console.h"
#include "text/formatted_input.h"
#include "text/text_mode.h"

namespace kerno {

namespace {

// Calls visit(w[f][g]) for block 1 (input rows by hidden columns), then
// between_blocks(), then block 2 (hidden rows by output columns): the one
// order of the file, shared by the writer and the reader.
template <typename Visit, typename Between>
void for_each_weight_in_file_order(Visit visit, Between between_blocks) {
    for (int f = first_node_in_input; f <= last_node_in_input; ++f) {
        for (int g = first_node_in_hidden; g <= last_node_in_hidden; ++g) {
            visit(w[f][g]);
        }
    }
    between_blocks();
    for (int f = first_node_in_hidden; f <= last_node_in_hidden; ++f) {
        for (int g = first_node_in_output; g <= last_node_in_output; ++g) {
            visit(w[f][g]);
        }
    }
}

void put_in_file(void *outfile, const char *text, std::size_t length) {
    write_text(static_cast<platform::stream *>(outfile), text, length);
}

// Every write is checked where it ends: a stream remembers its first failed
// write, and finishing it reports that before anything is put in place.
platform::write_end write_and_finish(platform::stream *outfile) {
    write_weights_text(put_in_file, outfile);
    return platform::finish_writing(outfile);
}

} // namespace

void write_weights_text(void (*put)(void *context, const char *text, std::size_t length),
                        void *context) {
    for_each_weight_in_file_order(
        [put, context](float &weight) {
            char text[64]; // "%f " of any float fits: at most 48 characters
            const int length = std::snprintf(text, sizeof text, "%f ", static_cast<double>(weight));
            if (length > 0) {
                put(context, text, static_cast<std::size_t>(length));
            }
        },
        [put, context] { put(context, "\n\n", 2); });
    put(context, "\n", 1);
}

bool load_weights(const char *fname) {
    platform::stream *infile = platform::open_for_reading(fname);
    if (infile == nullptr) {
        return false;
    }
    text_input in{infile};
    // "%f ": a number, then any white space; a failed number leaves the weight
    // as it was and stops at the same character again for every later weight.
    for_each_weight_in_file_order(
        [&in](float &weight) {
            if (read_real(in, weight)) {
                skip_white_space(in);
            }
        },
        [] {});
    platform::close_file(infile);
    return !in.read_failed;
}

save_result save_weights(const char *fname) {
    if (platform::is_standard_input(fname)) {
        return save_result::standard_input;
    }
    platform::stream *outfile = platform::open_for_replacing(fname);
    if (outfile == nullptr) {
        return save_result::cannot_open;
    }
    switch (write_and_finish(outfile)) {
    case platform::write_end::complete:
        return save_result::saved;
    case platform::write_end::no_room_old_file_kept:
        return save_result::no_room_old_file_kept;
    case platform::write_end::permissions_not_kept:
        return save_result::permissions_not_kept;
    case platform::write_end::attributes_not_kept:
        return save_result::attributes_not_kept;
    case platform::write_end::replace_refused:
        return save_result::replace_refused;
    case platform::write_end::failed:
        break;
    }
    return save_result::incomplete;
}

bool write_weights(platform::stream *outfile) {
    return write_and_finish(outfile) == platform::write_end::complete;
}

void get_weights() {
    say("Please enter the name of the file to read weights from ");
    char fname[file_name_capacity];
    read_file_name(fname);
    if (!load_weights(fname)) {
        end_with_missing_file(fname);
    }
}

void print_weights() {
    say("Please enter the name of the file to write weights to ");
    char fname[file_name_capacity];
    read_file_name(fname);
    switch (save_weights(fname)) {
    case save_result::saved:
        break;
    case save_result::cannot_open:
        end_with_error("Cannot open the file \"", fname, "\" for writing\n\n");
    case save_result::incomplete:
        end_with_error("Cannot write the weights completely to the file \"", fname, "\"\n\n");
    case save_result::no_room_old_file_kept:
        end_with_error("There is no room on the disk for the new weights file \"", fname,
                       "\"; the old file was kept\n\n");
    case save_result::permissions_not_kept:
        end_with_error("The new weights file could not be given the owner and permissions of \"",
                       fname, "\"; the old file was kept\n\n");
    case save_result::attributes_not_kept:
        end_with_error("The new weights file could not be given the access list and extended "
                       "attributes of \"",
                       fname, "\"; the old file was kept\n\n");
    case save_result::replace_refused:
        end_with_error("The system refused to replace the file \"", fname,
                       "\" with the new weights file; the old file was kept\n\n");
    case save_result::standard_input:
        end_with_error("The file \"", fname,
                       "\" is the program's standard input; saving would overwrite the "
                       "answers\n\n");
    }
}

} // namespace kerno
