// The weights file: three lines of "%f " values, input-to-hidden weights row
// by row, an empty line, hidden-to-output weights row by row.
#pragma once

#include "platform.h"

namespace kerno {

// Asks for a file name and reads both weight blocks from it, number by number,
// whatever the line layout. Weights for which no number can be read keep their
// values. Ends the program when the file cannot be opened.
void get_weights();
// Asks for a file name and writes both weight blocks to it. Ends the program
// when the file cannot be opened or cannot be written completely.
void print_weights();

// The file operations without the dialogue, shared with the companion tool.
// Returns false when the file cannot be opened for reading.
bool load_weights(const char *fname);
enum class save_result { saved, cannot_open, incomplete };
save_result save_weights(const char *fname);
// Writes the weights file to an open stream and closes it; true when every
// byte was written.
bool write_weights(platform::stream *outfile);

} // namespace kerno
