/*
 * Hands the command line to run_program, whose result becomes the exit status.
 */
#include "app/start.h"

int main(int argc, char** argv) {
    return ivelorn::run_program(argc, argv);
}
