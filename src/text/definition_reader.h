// Reading the network definition file into the network state.
#pragma once

#include <cstddef>

#include "text/formatted_input.h"

namespace kerno {

// Reads the named definition file into the network state and refuses a
// definition that does not fit the state. Ends the program when the file
// cannot be opened or read, or is refused.
void read_definition_file(const char *file_name);

// ---- the reading itself, shared with the companion tool ----

// What the reader did with one field, reported to an optional observer.
enum class field_kind { header, type_word, input, target };
struct field_event {
    field_kind kind;
    int index;       // header: 0 to 6; patterns: the node; type word: 0
    int example;     // patterns: the example; otherwise 0
    long long start; // offset of the field's first character (after white space)
    long long end;   // offset just after the characters the read took
    bool read;       // a value was stored
};
using field_observer = void (*)(void *context, const field_event &event);

// Longest error message of the reader, file name included.
inline constexpr std::size_t definition_message_capacity = 4096 + 128;

// Reads the header, the type word and the patterns from `in` into the network
// state, with every check of read_definition_file, in its order. Returns true
// when the definition was read; otherwise puts the message that the program
// ends with (after its "\n\nERROR: ") into `message` and returns false.
// Prints nothing.
bool read_definition(text_input &in, const char *file_name, char *message,
                     field_observer observer = nullptr, void *context = nullptr);

} // namespace kerno
