// What the page's start-up (kerno_web_main.cpp) asks of the browser platform
// beyond the engine's own platform calls.
#pragma once

namespace kerno::browser {

// The first file the run read: the definition, by the dialogue's order.
// Empty when none was read.
const char *first_file_read();
// Hands the page the picture of the network (SVG text).
void hand_picture(const char *svg);
// Tells the page that the run ended with this exit status.
void hand_end(int status);

} // namespace kerno::browser
