// Program start, from main to the window:
//   1. the logger, configured from the environment;
//   2. the command line: the help text and the icon export end the program here; a FILE to
//      open is made absolute;
//   3. settings.json from the configuration directory, with the built-in presets merged in;
//   4. the interface language; on a thread of its own, the temporaries of killed saves and
//      exports are removed (tidy_stale_temporaries);
//   5. the window loop, for the rest of the process;
//   6. when no OpenGL context could be made and no GPU back-end was chosen, the program runs
//      itself again on the software renderer and ends with that copy's status.
// Failures print "Error: " and the message to standard error, then "Caused by:" and the causes,
// and end with status 1.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/result.h"

namespace ivelorn {

// The whole program; returns the process's exit status.
int run_program(int argc, char** argv);

// The text printed for an error that ends the program, ending in a line break.
std::string error_report(const Error& error);

// Removes the temporaries that programs killed while saving, exporting or writing the settings
// left in the configuration folder, beside the recent files and in the last export folders
// (each folder once); those of running programs stay. Returns how many were removed.
size_t tidy_stale_temporaries(const std::filesystem::path& config,
                              const std::vector<std::filesystem::path>& recent,
                              const std::vector<std::filesystem::path>& export_folders);

}  // namespace ivelorn
