// The program's entry point: one run of the dialogue, or, for the exact first
// words --help and --version, a short usage or the version and nothing else.
#include <cstring>

#include "program/dialogue.h"
#include "platform/platform.h"

namespace {

// Kept in step with the man page kerno(1) and chapter 1 of the manual.
constexpr char usage_text[] = R"(usage: kerno [beginner]
       kerno --help | --version

Builds, trains and runs a three-layer network through a fixed dialogue:
the name of a network definition file, whether to read weights from a
file, training (for a definition of type "train"), the outputs for every
example, and whether to save the weights to a file.

  beginner   as the first argument, exactly so: a welcome line and hints
             before the questions; any other argument is ignored
  --help     print this text and exit
  --version  print the version and exit

Files are named at the prompts, relative to the current folder: the
network definition file (.net) and the weights file (.wts).
Set KERNO_NO_PAUSE=1 to skip the pauses before the end, KERNO_NO_VECTOR=1
to compute in the extended format throughout (the same results, slower).

Exit status: 0 after a normal run, 1 after an error (message "ERROR: ...").

The manual: "man kerno", and in the documentation folder (share/doc/kerno
under the install prefix, /usr/share/doc/kerno from the Debian package, doc
in the Windows zip) the reference manual manual.md, the tutorial
kerno12s.doc and the example networks in examples/.
)";

constexpr char version_text[] = "The Kerno " KERNO_VERSION "\n";

void print(const char *text, std::size_t length) {
    kerno::platform::write_console(text, length);
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        print(usage_text, sizeof usage_text - 1);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        print(version_text, sizeof version_text - 1);
        return 0;
    }
    return kerno::run(argc, argv);
}
