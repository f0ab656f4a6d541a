// Program start, from main to the window:
//   1. the logger, configured from the environment;
//   2. the command line: the help text and the icon export end the program here;
//   3. settings.json from the configuration directory, with the built-in presets merged in;
//   4. the interface language;
//   5. the window loop, for the rest of the process;
//   6. when no OpenGL context could be made and no GPU back-end was chosen, the program runs
//      itself again on the software renderer and ends with that copy's status.
// Failures print "Error: " and the message to standard error, then "Caused by:" and the causes,
// and end with status 1.
#pragma once

#include <string>

#include "engine/result.h"

namespace ivelorn {

// The whole program; returns the process's exit status.
int run_program(int argc, char** argv);

// The text printed for an error that ends the program, ending in a line break.
std::string error_report(const Error& error);

}  // namespace ivelorn
