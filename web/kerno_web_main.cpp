// The page's program: one run of the same dialogue as the console program,
// then, after a normal end, the picture of what the network learnt, drawn by
// the tool's own show code from the network as the run left it.
#include <cstring>
#include <emscripten.h>
#include <string>

#include "platform/browser_host.h"
#include "program/dialogue.h"
#include "engine/forward_pass.h"
#include "show.h"

int main(int argc, char **argv) {
    const int status = kerno::run(argc, argv);
    if (status == 0 && kerno::browser::first_file_read()[0] != '\0') {
        // The picture needs the activations of the final weights; the run's
        // output report computed the same ones, so this changes nothing.
        kerno::forward_pass_all_examples();
        const std::string svg = kerno::tool::show_svg(kerno::browser::first_file_read());
        kerno::browser::hand_picture(svg.c_str());
    }
    kerno::browser::hand_end(status);
    emscripten_force_exit(status);
}
