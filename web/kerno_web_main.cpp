// The page's program: one run of the same dialogue as the console program,
// then, after a normal end, the picture of what the network learnt, drawn by
// the tool's own show code from the network as the run left it. Every cycle
// of training is handed to the page for its curve, and now and then the
// network itself for the lab (kerno_web_lab.cpp).
//
// The same module, started without running main, is the page's definition
// checker: kerno_check_definition runs the tool's check on one file of the
// page's table and hands back what `kernotool check` prints of it.
#include <cstring>
#include <emscripten.h>
#include <string>

#include "definition_check.h"
#include "engine/forward_pass.h"
#include "engine/network_state.h"
#include "engine/training_loop.h"
#include "kerno_web_lab.h"
#include "platform/browser_host.h"
#include "program/dialogue.h"
#include "show.h"

int main(int argc, char **argv) {
    kerno::watch_training(kerno::web_lab::watch_cycle, nullptr);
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

extern "C" EMSCRIPTEN_KEEPALIVE void kerno_check_definition() {
    char name[256];
    kerno::browser::name_to_check(name, sizeof name);
    kerno::reset_network_state();
    const kerno::tool::definition_report report = kerno::tool::check_definition(name);
    std::size_t problems = 0;
    const std::string text =
        report.opened ? kerno::tool::describe_check(kerno::tool::printable(name), report, problems)
                      : std::string();
    kerno::browser::hand_check_report(text.c_str());
}
