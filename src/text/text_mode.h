// DOS text mode, the same on every platform: the filter between the bytes a
// platform delivers or takes and the characters the readers and writers see.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace kerno {

// The next character of a text file: carriage returns are dropped, and a byte
// 26 (Ctrl-Z) ends the file as its real end does (platform::end_of_stream; the
// caller stops there). A failed read is passed on as platform::read_failed.
int read_text_character(platform::stream *from);

// Writes text to a file, each '\n' as the host's line end. Returns false once
// any write to the stream has failed.
bool write_text(platform::stream *to, const char *text, std::size_t length);

} // namespace kerno
