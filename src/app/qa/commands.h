// The QA commands that act on the application directly (everything that is not synthetic input):
// documents and view, tools and their settings, painting from coordinates, layers and canvas,
// writing files and measuring painting speed. They call the same operations as the interface but
// skip the refusals that only the interactive canvas makes (a hidden or locked layer is painted).
#pragma once

#include <optional>
#include <string_view>

#include "app/qa/qa_host.h"
#include "engine/document.h"

namespace ivelorn {

struct App;

// Runs one command, "WORD" or "WORD:ARGS". A word it does not know writes
// "qa: unknown command " and the word, as does a command given too few numbers.
void run_qa_command(App& app, QaHost& host, std::string_view command);

// The blend mode whose label matches `label`, ignoring ASCII letter case: "Normal", "Multiply",
// ..., "Exclusion", and "add (linear dodge)" for Add. None for any other text.
std::optional<BlendMode> blend_mode_from_label(std::string_view label);

}  // namespace ivelorn
