// Whitespace-delimited reading of integers ("%i" form), reals ("%f" form) and
// words ("%s" form) from a platform stream, with the C library's formatted-input
// rules: one character of look-ahead, a failed field stores nothing and leaves
// the character that stopped it unread, and the end-of-file indicator is set
// only by a read that runs into the end. No allocation; any length of input.
#pragma once

#include <climits>
#include <cstddef>

#include "platform/platform.h"

namespace kerno {

struct text_input {
    platform::stream *source;
    int pushed_back = -1;     // the one character of look-ahead, or -1
    bool end_reached = false; // the end-of-file indicator
    long long offset = 0;     // characters taken and kept so far: where the next one is
    bool text_file = true;    // a file in DOS text mode; false for standard input,
                              // whose bytes are taken as they come
    bool read_failed = false; // the input stopped at a failed read, not at its end
    // Optional: hears every byte as it comes from the source, once, in order
    // (the companion tool keeps the text it quotes this way, reading once).
    void (*tap)(void *context, int byte) = nullptr;
    void *tap_context = nullptr;
};

// White space as the C locale's isspace: blank, \t, \n, \v, \f, \r.
bool is_white_space(int c);

// "%i": optional sign, then 0x/0X and hexadecimal digits, 0 and octal digits,
// or decimal digits. A magnitude beyond int saturates at INT_MAX or INT_MIN.
// Returns false, storing nothing, when no integer could be read.
bool read_integer(text_input &in, int &value);

// "%f": optional sign, then a decimal number with optional point and exponent,
// a hexadecimal number (0x...p...), inf, infinity or nan. The value is the
// float nearest to the number as written, however many digits it has, by the
// program's own exact conversion (the same bits on every platform); any nan
// is the one quiet NaN, without sign or payload.
bool read_real(text_input &in, float &value);

// "%s": skips white space and takes the word up to the next white space.
// Stores at most capacity - 1 characters and a terminating NUL; returns the
// word's length (so a result >= capacity means the word was cut), or -1 when
// the input ended before a word, leaving buffer as it was. A word longer than
// `longest` is taken only to its first longest + 1 characters, and longest + 1
// is returned: an endless word (a device of zeros) ends the read there, and
// the rest of it stays unread.
long long read_word(text_input &in, char *buffer, std::size_t capacity,
                    long long longest = LLONG_MAX - 1);

// The next character, or platform::end_of_stream (after a failed read too).
int read_character(text_input &in);

// Skips any amount of white space, including none (the blank of "%f ").
void skip_white_space(text_input &in);

} // namespace kerno
