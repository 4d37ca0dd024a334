// What the page's start-up (kerno_web_main.cpp) asks of the browser platform
// beyond the engine's own platform calls.
#pragma once

#include <cstddef>

namespace kerno::browser {

// The first file the run read: the definition, by the dialogue's order.
// Empty when none was read.
const char *first_file_read();
// Hands the page the picture of the network (SVG text).
void hand_picture(const char *svg);
// Tells the page that the run ended with this exit status.
void hand_end(int status);
// Hands the page one learning cycle as it ends (a training observer).
void hand_cycle(void *context, int cycle, float cycle_error, bool completed);
// The name of the file the page's checker is asked about, cut to capacity.
void name_to_check(char *to, std::size_t capacity);
// Hands the page what the definition checker says of that file.
void hand_check_report(const char *text);

} // namespace kerno::browser
