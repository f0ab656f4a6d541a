// Closing the window or the drawing, the save-changes question, and dropped files.
#include <variant>

#include "app/app.h"
#include "app/frame_steps.h"

namespace ivelorn {

void handle_close_request(App& app, platform::WindowShell& shell, FrameEvents events) {
    for (const auto& e : events) {
        if (std::holds_alternative<platform::CloseRequested>(e)) {
            save_settings(app.settings);
            shell.close();
        }
    }
}

void handle_dropped_files(App&, platform::WindowShell&, FrameEvents) {}
void close_question(App&, platform::WindowShell&) {}

}  // namespace ivelorn
