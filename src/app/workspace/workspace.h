// The workspace's state between frames: the active tool, the open popup, the panels, the
// selection's combine mode, the clipboard and where the last copy came from, the canvas-size
// dialog and the reference picture. The App holds one for its whole life (workspace(app)); a
// drawing's own state lives in its OpenDrawing.
#pragma once

#include <memory>
#include <optional>

#include "app/app.h"
#include "app/workspace/canvas_size_dialog.h"
#include "app/workspace/reference_image.h"
#include "app/workspace/selection_commands.h"
#include "engine/selection.h"

namespace ivelorn {

struct PanelState;

struct Workspace {
    Tool tool = Tool::Brush;
    Tool previous_tool = Tool::Brush;
    Popup popup = Popup::None;
    SelectCombine select_combine = SelectCombine::New;
    // Selection commands: the clipboard that copy and paste go through.
    ClipboardAccess clipboard;
    std::optional<CopyOrigin> copy_origin;
    std::optional<CanvasSizeState> canvas_size_state;  // none: the canvas-size dialog is closed
    double last_paste_time = -1.0;
    // The layers, brushes and colour panels: their textures, icons and edits under way
    // (app/workspace/panel_state.h).
    std::shared_ptr<PanelState> panels;
    std::optional<ReferenceImage> reference_image;  // none: no reference window
};

inline Workspace& workspace(App& app) {
    return *app.workspace;
}

inline const Workspace& workspace(const App& app) {
    return *app.workspace;
}

}  // namespace ivelorn
