// The program's one fixed run: banner, beginner mode, definition, the two
// questions, training, output report, closing line.
#pragma once

namespace kerno {

// Asks for the definition file, reads it into the network state, and draws
// every weight of both weight blocks from a seed taken from the clock. Ends
// the program when the file cannot be read or the definition does not fit.
void init();

// The whole run for the given command line; returns the exit status of the
// normal end (fatal errors end the program where they are found).
int run(int argc, char **argv);

} // namespace kerno
