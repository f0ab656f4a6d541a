// Closing the drawing or the window, the save-changes question, and files dropped on the window.
// A drawing with unsaved changes is never closed without asking.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_shell.h"

namespace ivelorn {

struct App;

enum class CloseChoice : uint8_t { Save = 0, DontSave = 1, Cancel = 2 };

enum class WindowCloseAction : uint8_t {
    Close,  // let the window close (after the saves in flight)
    Keep,   // cancel the close; the question is shown
};

// The Gallery button and the menu's close entry: asks when there are unsaved changes, else closes
// the drawing at once.
void request_close_drawing(App& app);

// A window-close request from the window manager.
WindowCloseAction window_close_requested(App& app);

// The clicked answer of the question. Returns true when the window must close now.
bool answer_close_question(App& app, CloseChoice choice);

// Lays out the question over a scrim ("Save", "Don't save", "Cancel"; Escape cancels) and
// returns the choice made this frame.
std::optional<CloseChoice> close_question_window(App& app);

// Files dropped on the window, in the order given: drawings open, pictures become a layer.
void drop_files(App& app, const std::vector<std::string>& paths);

// Closes the window, or waits for the saves in flight first (the "Saving…" label stays up);
// when they are done the close is checked again, so changes made meanwhile are asked about.
void close_window(App& app, platform::WindowShell& shell);
// The deferred close, once nothing is in flight any more: Keep (and the question) when the
// drawing has unsaved changes after all, e.g. its save failed.
WindowCloseAction close_after_saves(App& app);
// The deferred close, once nothing is in flight any more.
void finish_window_close(App& app, platform::WindowShell& shell);

}  // namespace ivelorn
