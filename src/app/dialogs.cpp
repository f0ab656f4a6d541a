// Dialogs and windows shown over the workspace.
#include "app/app.h"
#include "app/frame_steps.h"

namespace ivelorn {

void update_adjustment_preview(App&, platform::WindowShell&) {}
void adjustment_dialog(App&, platform::WindowShell&) {}
void canvas_size_dialog(App& app, platform::WindowShell&) {
    // With no drawing the dialog's state is dropped instead of shown.
    if (!app.drawing) app.canvas_size_state.reset();
}
void reference_window(App&, platform::WindowShell&) {}

}  // namespace ivelorn
