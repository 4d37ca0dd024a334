// A scripted platform for tests and fuzz targets: files live in memory, the
// console is a string in and a string out, the clock is pinned, pauses are
// recorded instead of waited, and the end of the program throws.
#pragma once

#include <string>
#include <vector>

namespace kerno::fake {

// Thrown by end_program; run_program catches it.
struct program_ended {
    int status;
};

// Back to an empty world: no files, no console input or output, clock 0, and
// the network state and console look-ahead as at program start.
void reset();

void set_file(const std::string &name, const std::string &bytes);
bool has_file(const std::string &name);
std::string file(const std::string &name);
// A name that cannot be opened for writing (a read-only file, a directory).
void refuse_writing(const std::string &name);
// Every write to this name fails after `room` bytes, as on a full disk.
void fill_disk_after(const std::string &name, std::size_t room);

void set_console_input(const std::string &text);
// Echo every byte taken from standard input into the console output, as a
// terminal shows what is typed: the output then reads like the screen.
void set_echo(bool on);
const std::string &console_output();
void set_clock(long long seconds);
const std::vector<int> &pauses();

// Runs the whole dialogue with these arguments after the program name and
// returns the exit status, whether the run ended normally or by a fatal error.
int run_program(const std::vector<std::string> &arguments);

} // namespace kerno::fake
