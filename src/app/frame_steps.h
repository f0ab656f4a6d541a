// The steps of one frame that live with their own topics; app_update calls them in order.
#pragma once

#include <span>

#include "platform/raw_input.h"
#include "platform/window_shell.h"

namespace ivelorn {

struct App;
using FrameEvents = std::span<const platform::RawEvent>;

// Save results, autosave and recovery (autosave.cpp).
void poll_file_dialog(App& app, platform::WindowShell& shell);
void poll_save_outcome(App& app, platform::WindowShell& shell);
void decide_autosave(App& app, platform::WindowShell& shell);
// The failures of the settings and autosave writes, once (background_writes.cpp).
void show_write_failures(App& app, platform::WindowShell& shell);
// Adjustment previews (adjustments.cpp).
void update_adjustment_preview(App& app, platform::WindowShell& shell);
// Closing and dropped files (closing.cpp).
void handle_close_request(App& app, platform::WindowShell& shell, FrameEvents events);
void handle_dropped_files(App& app, platform::WindowShell& shell, FrameEvents events);
void close_question(App& app, platform::WindowShell& shell);
// The clipboard's answers to a paste (workspace/selection_commands.cpp).
void handle_clipboard_answers(App& app, platform::WindowShell& shell, FrameEvents events);
// Keyboard shortcuts (shortcuts.cpp).
void handle_keyboard(App& app, platform::WindowShell& shell, FrameEvents events);
// Screen layout (layout.cpp).
void layout_screen(App& app, platform::WindowShell& shell, FrameEvents events);
void focus_ring(App& app, platform::WindowShell& shell);
void saving_label(App& app, platform::WindowShell& shell);
// Dialogs and windows over the workspace (their own files).
void adjustment_dialog(App& app, platform::WindowShell& shell);
void canvas_size_dialog(App& app, platform::WindowShell& shell);
void reference_window(App& app, platform::WindowShell& shell);
// The QA runner (qa/runner.cpp).
void qa_step(App& app, platform::WindowShell& shell, FrameEvents events);

}  // namespace ivelorn
