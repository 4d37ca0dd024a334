// Reading drops CR and stops at Ctrl-Z whatever the host, so files written
// under DOS load everywhere; writing stores the host's own line end.
#include "text/text_mode.h"

#include <cstring>

namespace kerno {

namespace {
constexpr int dos_end_of_file = 26;
}

int read_text_character(platform::stream *from) {
    for (;;) {
        const int c = platform::read_byte(from);
        if (c == '\r') {
            continue;
        }
        return c == dos_end_of_file ? platform::end_of_stream : c;
    }
}

bool write_text(platform::stream *to, const char *text, std::size_t length) {
    const char *const line_end = platform::line_end();
    const std::size_t line_end_length = std::strlen(line_end);
    bool written = true;
    std::size_t start = 0; // the first character not yet handed on
    for (std::size_t k = 0; k <= length; ++k) {
        if (k == length || text[k] == '\n') {
            if (k > start) {
                written = platform::write_bytes(to, text + start, k - start) && written;
            }
            if (k < length) {
                written = platform::write_bytes(to, line_end, line_end_length) && written;
            }
            start = k + 1;
        }
    }
    return written;
}

} // namespace kerno
