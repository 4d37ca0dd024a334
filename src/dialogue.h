// The program's one fixed run: banner, beginner mode, definition, the two
// questions, training, output report, closing line.
#pragma once

namespace kerno {

// The whole run for the given command line; returns the exit status of the
// normal end (fatal errors end the program where they are found).
int run(int argc, char **argv);

} // namespace kerno
