// The application object, driven once a frame by the window shell.
//
// One frame (app_update), in this order:
//   1. count the frame;
//   2. reapply the appearance when the language, the theme or the system's dark mode changed;
//   3. poll the pending file dialog;            4. take one save or export outcome;
//   5. collect and restart adjustment previews;  6. decide on autosave;
//   7. handle a window-close request;           8. handle dropped files;
//   9. give a press of Escape to a text field or drop-down list that is open (ui/escape_key.h),
//      then keyboard shortcuts (when no widget has keyboard focus);
//  10. lay out the screen: the home screen, or the workspace around the canvas;
//  11-14. the adjustment and canvas-size dialogs, the reference window, the close question;
//  15. the status toast;  16. the focus ring;  17. the "Saving…" label;  18. one QA step;
//  19. hand the interface's repaint wish (an animation, a timed tooltip) to the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/open_drawing.h"
#include "app/pending_dialog.h"
#include "app/save_outcome.h"
#include "engine/selection.h"
#include "files/language.h"
#include "files/settings.h"
#include "platform/dark_mode.h"
#include "platform/raw_input.h"
#include "platform/window_shell.h"
#include "ui/icons.h"
#include "ui/theme.h"

namespace ivelorn {

struct UiFonts;
struct QaState;
class IconCache;
struct HomeScreen;
struct Workspace;

enum class Tool : uint8_t { Brush, Eraser, Fill, Picker, Smudge, Transform, Select, Retouch };

enum class Popup : uint8_t { None, Brushes, Layers, Colour, Menu, Adjustments };

// The one toast line. expires_at is UI time in seconds; infinity keeps it until replaced.
struct StatusMessage {
    std::optional<std::string> text;
    double expires_at = 0.0;
};
inline constexpr double NEVER_EXPIRES = std::numeric_limits<double>::infinity();
// How long a failed write (a save, an export, the settings, the autosave) is shown.
inline constexpr double SAVE_FAILED_SECONDS = 8.0;

struct App {
    Settings settings;
    std::optional<OpenDrawing> drawing;  // none: the home screen
    StatusMessage status;
    // The QA runner's script and queued input (app/qa/qa_state.h); made with the App.
    std::unique_ptr<QaState> qa;
    const ThemeColors* theme_colors = &DARK;
    std::unique_ptr<UiFonts> fonts;
    std::shared_ptr<std::atomic<bool>> autosave_busy = std::make_shared<std::atomic<bool>>(false);
    RecoveryGeneration recovery_generation = std::make_shared<std::atomic<uint64_t>>(0);
    PendingDialog pending_dialog;
    std::vector<PendingSave> save_receivers;  // saves and exports in flight, oldest first
    BackgroundWrites background;              // the settings and autosave writes' failures
    uint64_t drawing_serial = 0;              // counts replacements of `drawing`
    // Tile memory touched in the background whenever a drawing is created or opened (0: none;
    // the program sets WARM_PIXEL_BYTES, tests leave it off).
    size_t warm_pixel_bytes = 0;
    bool close_when_saved = false;  // the window closes once the saves in flight end
    uint32_t frame_count = 0;
    bool ui_hidden = false;
    bool close_question_open = false;
    bool close_from_window = false;
    bool close_after_save = false;
    Theme applied_theme = Theme::Dark;
    Language applied_language = Language::En;
    bool applied_dark_mode = true;
    // The desktop's light or dark preference, read at start and whenever the window regains
    // focus (asking the desktop every frame would cost a round trip per frame).
    platform::SystemColorScheme system_scheme = platform::SystemColorScheme::None;

    // The workspace chrome: the icons of the bars and sheets, and whether the window has the
    // input focus (the keyboard focus ring shows only then).
    std::unique_ptr<IconCache> icon_cache;
    bool window_focused = true;

    // The home screen's logo, previews and custom size (app/workspace/home_screen.h).
    std::unique_ptr<HomeScreen> home;
    // The tool, popups, panels, clipboard and dialogs around the canvas
    // (app/workspace/workspace.h).
    std::unique_ptr<Workspace> workspace;

    // Made and ended in create_app.cpp, which knows the Workspace, HomeScreen and QaState types.
    App();
    ~App();
    App(App&&) noexcept;
    App& operator=(App&&) noexcept;
};

// The toast shows `text` for 2.5 s of UI time.
void set_status_message(App& app, std::string text, double ui_time);
// The toast shows `text` until `expires_at` (UI time; NEVER_EXPIRES keeps it).
void set_status_message_until(App& app, std::string text, double expires_at);

// True while a QA script drives the App.
bool qa_active(const App& app);

// Step 2 of a frame: the look follows the language, the theme setting and the system's dark
// mode. A new language shows from the frame whose atlas holds its glyphs; until then its fonts are
// built before the next frame and this frame stays in the language it had.
void check_appearance(App& app, platform::SystemColorScheme system);

// One frame; `events` are this frame's raw input in arrival order.
void app_update(App& app, platform::WindowShell& shell, std::span<const platform::RawEvent> events);

}  // namespace ivelorn
