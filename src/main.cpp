// The program's entry point: one run of the dialogue.
#include "dialogue.h"

int main(int argc, char **argv) {
    return kerno::run(argc, argv);
}
