// The canvas-size dialog.
#include "app/app.h"
#include "app/frame_steps.h"

namespace ivelorn {

void canvas_size_dialog(App& app, platform::WindowShell&) {
    // With no drawing the dialog's state is dropped instead of shown.
    if (!app.drawing) app.canvas_size_state.reset();
}

}  // namespace ivelorn
