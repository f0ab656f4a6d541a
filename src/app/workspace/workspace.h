// The workspace's state between frames: the active tool, the open popup, the panels, the
// selection's combine mode, the clipboard and where the last copy came from, the canvas-size
// dialog and the reference picture. The App holds one for its whole life (workspace(app)); a
// drawing's own state lives in its OpenDrawing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/selection.h"
#include "files/picture_import.h"
#include "platform/clipboard.h"
#include "ui/owned_texture.h"

namespace ivelorn {

struct PanelState;

// The clipboard as the commands reach it: the system's in the program (system_clipboard), a fake
// in tests. Without one, offers fail and requests are never answered.
struct ClipboardAccess {
    // Puts the formats on the clipboard; the failure's text when it could not.
    std::function<std::optional<std::string>(std::vector<platform::ClipboardFormat>)> offer;
    // Asks for a picture; the answer comes back as a ClipboardReceived input event.
    std::function<void(std::vector<std::string> mimes)> request;
};

// Where the last copy came from on the canvas: a paste of the same size lands there again.
struct CopyOrigin {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// The canvas-size dialog's fields while it is open (canvas_size_dialog.h).
struct CanvasSizeState {
    uint32_t width = 0;
    uint32_t height = 0;
    bool resize_picture = false;
    bool keep_proportions = false;
    bool apply_after_stroke = false;  // Apply came during a stroke: it runs at the release
};

// The picture of the reference window (reference_image.h).
struct ReferenceImage {
    OwnedTexture texture;  // "reference", premultiplied
    uint32_t width = 0;
    uint32_t height = 0;
    PictureBytes pixels;  // straight RGBA8, width x height x 4
    std::string name;     // the file name of the loaded path
};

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
    bool paste_awaited = false;  // a paste asked the clipboard, whose answer has not come yet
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
