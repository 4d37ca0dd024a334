// The weights file: three lines of "%f " values, input-to-hidden weights row
// by row, an empty line, hidden-to-output weights row by row.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace kerno {

// Asks for a file name and reads both weight blocks from it, number by number,
// whatever the line layout. Weights for which no number can be read keep their
// values. Ends the program when the file cannot be opened.
void get_weights();
// Asks for a file name and writes both weight blocks to it. Ends the program
// when the file cannot be opened or cannot be written completely, and refuses
// the program's own standard input.
void print_weights();

// The file operations without the dialogue, shared with the companion tool.
// Returns false when the file cannot be opened or a read fails (a folder).
bool load_weights(const char *fname);
enum class save_result {
    saved,
    cannot_open,
    incomplete,            // the old file, if any, is as it was
    no_room_old_file_kept, // no room beside the old file for the new one
    permissions_not_kept,  // the new file could not take the old one's owner or mode
    attributes_not_kept,   // ... nor its access list or extended attributes
    replace_refused,       // the system refused to put the new file in place
    standard_input,        // refused: the name is the program's own input
};
// Writes the file whole (see platform::open_for_replacing): a save that fails
// leaves the old file byte for byte.
save_result save_weights(const char *fname);
// Writes the weights file to an open stream and finishes it; true when every
// byte was written.
bool write_weights(platform::stream *outfile);
// The one writer of the file's text, shared with the companion tool: hands
// `put` every piece in order ("%f " values, the blank line between the
// blocks, the last line end), with "\n" for each line end.
void write_weights_text(void (*put)(void *context, const char *text, std::size_t length),
                        void *context);

} // namespace kerno
