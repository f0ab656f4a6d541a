// The GTK window shell. Sections:
//   scheduling         frames on demand: at once, after a delay, or woken from a worker
//   input translation  GDK events into the raw input list, in arrival order
//   the GL area        Dear ImGui's set-up, one frame, screenshots, the end
//   the handle         what the application can ask of the window
//   the loop           the GTK application around it all
#include "platform/window_shell.h"

#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <gtk/gtk.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "os/logging.h"

namespace ivelorn::platform {

// What a worker needs to ask for a frame, kept apart from ShellState so that a Waker held by a
// thread can outlive the window. The mutex guards both fields: the area is set and cleared on the
// GTK thread while other threads test it. `pending` is true from a wake until its idle callback
// runs, so a burst of wakes adds one callback.
struct WakeTarget {
    std::mutex mutex;
    GtkWidget* area = nullptr;  // none once the window is gone
    bool pending = false;
};

// The state behind one run of the loop. It lives on the stack of run_window_shell, and signal
// handlers, timers and idle callbacks get its address as their data, so it must stay in place and
// outlive them all. Input handlers append to `pending`, and on_render takes from its front.
struct ShellState {
    WindowOptions options;
    ShellApp app;
    WindowShell handle{*this};

    GtkApplication* gapp = nullptr;
    GtkWidget* window = nullptr;
    GtkWidget* area = nullptr;
    GtkIMContext* im = nullptr;
    // Shared with the Wakers that `waker` hands out. Once unrealize has cleared the area in it, a
    // late wake finds no widget and does nothing.
    std::shared_ptr<WakeTarget> wake = std::make_shared<WakeTarget>();

    // Events in arrival order. What feed_frame leaves stays at the front, ahead of anything that
    // arrives later.
    std::vector<RawEvent> pending;
    // Kept from frame to frame, because held buttons and keys are known only from the events that
    // changed them.
    FedInput fed;
    Modifiers mods;  // as the key events left them

    // True between a complete set-up and unrealize. It guards drawing and the shutdown, both of
    // which need a Dear ImGui context.
    bool imgui_ready = false;
    // Once set, queue_frame and queue_frame_soon do nothing and on_render returns before drawing.
    bool closing = false;
    std::optional<WindowLoopError> failure;
    // One entry for each requested screenshot, answered together after the next frame that is
    // drawn.
    std::vector<std::any> screenshots;
    // Read and cleared at the end of on_render, so it asks for one further frame, not for
    // continuous drawing.
    bool repaint_now = false;
    int settle_frames = 2;  // frames still to run after input, so that the layout catches up
    // Source ids here and below are 0 when nothing is scheduled. Each callback zeroes its own id
    // before it returns G_SOURCE_REMOVE, so that run_window_shell does not remove a source GLib
    // has already dropped.
    guint repaint_timer = 0;
    gint64 repaint_due = 0;  // monotonic microseconds
    guint idle_frame = 0;
    guint idle_close = 0;
    gint64 start_time = 0;
    gint64 frame_time = 0;
    bool drawn = false;  // a frame has been drawn
    std::array<float, 4> clear{0, 0, 0, 1};
    PointerCursor cursor = PointerCursor::Default;  // asked for in this frame
    std::string shown_cursor;                       // the name last set on the drawing area
    HeldKeys held_keys;  // tells a held key's auto-repeat presses from new ones
};

namespace {

// ---- scheduling ------------------------------------------------------------------------------

void queue_frame(ShellState& s) {
    // The area is null before activation and after the window is destroyed, so events and timers
    // at those times queue nothing.
    if (s.area && !s.closing) gtk_widget_queue_draw(s.area);
}

// Queues a frame from outside the drawing phase (a draw queued while drawing can be lost).
void queue_frame_soon(ShellState& s) {
    // A non-zero id means a callback is already waiting, and one frame serves all who asked.
    if (s.idle_frame != 0 || s.closing) return;
    s.idle_frame = g_idle_add(
        [](gpointer data) {
            auto& st = *static_cast<ShellState*>(data);
            st.idle_frame = 0;
            queue_frame(st);
            return G_SOURCE_REMOVE;
        },
        &s);
}

// Keeps a single timer, for the earliest time asked for. With one due at 500 ms, a request for 800
// ms changes nothing, while one for 200 ms replaces it. The later time is forgotten, so whoever
// still needs it must ask again in a following frame.
void queue_frame_at(ShellState& s, gint64 due) {
    if (s.repaint_timer != 0) {
        if (s.repaint_due <= due) return;
        g_source_remove(s.repaint_timer);
    }
    s.repaint_due = due;
    // Rounds up to whole milliseconds so that the timer does not fire before it is due: 1500 µs
    // left gives 2499 / 1000 = 2 ms. A time already past gives 0, which fires on the next turn of
    // the loop.
    const gint64 wait_ms = std::max<gint64>(0, (due - g_get_monotonic_time() + 999) / 1000);
    s.repaint_timer = g_timeout_add(
        guint(std::min<gint64>(wait_ms, G_MAXUINT)),
        [](gpointer data) {
            auto& st = *static_cast<ShellState*>(data);
            st.repaint_timer = 0;
            queue_frame(st);
            return G_SOURCE_REMOVE;
        },
        &s);
}

// Entry point for all input and for posted events. GTK merges queued draws, so several events
// arriving before the next draw share one frame unless feed_frame splits them.
void push_event(ShellState& s, RawEvent event) {
    s.pending.push_back(std::move(event));
    queue_frame(s);
}

// ---- input translation -----------------------------------------------------------------------

std::optional<float> unit_axis(const GdkEvent* event, GdkAxisUse axis) {
    gdouble v = 0;
    // A device without this axis gives no value at all, which differs from a reported pressure of
    // 0.
    if (!gdk_event_get_axis(event, axis, &v)) return std::nullopt;
    // Some drivers report garbage on the pressure axis of a lifted pen.
    if (!std::isfinite(v)) return std::nullopt;
    // The clamp comes after the finite check because std::clamp would pass NaN through. A reading
    // of 1.2 becomes 1.
    return float(std::clamp(v, 0.0, 1.0));
}

// Asks for the source device, the physical one. The event's plain device may be the shared logical
// pointer, which does not tell a pen from a mouse.
PointerKind pointer_kind(const GdkEvent* event) {
    GdkDevice* device = gdk_event_get_source_device(event);
    if (!device) return PointerKind::Mouse;
    switch (gdk_device_get_source(device)) {
        case GDK_SOURCE_PEN:
            return PointerKind::Pen;
        case GDK_SOURCE_ERASER:
            return PointerKind::Eraser;
        default:
            return PointerKind::Mouse;
    }
}

// Converts GDK's state bits. Super counts as held with either of two bits, since it can be
// reported as the virtual modifier or as the Mod4 it is usually mapped to.
Modifiers modifiers_of(guint state) {
    Modifiers m;
    m.ctrl = state & GDK_CONTROL_MASK;
    m.shift = state & GDK_SHIFT_MASK;
    m.alt = state & GDK_MOD1_MASK;
    m.super = state & (GDK_SUPER_MASK | GDK_MOD4_MASK);
    return m;
}

// The key's code regardless of Shift and Caps Lock, so that shortcuts read the same key.
KeyCode key_code(const GdkEventKey* e) {
    guint base = e->keyval;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(e->window));
    // Looks the hardware key up again with an empty modifier state but the event's own layout
    // group. On a US layout Shift+1 arrives as '!' and becomes '1', code 49, while another layout
    // still yields its own letters.
    gdk_keymap_translate_keyboard_state(keymap, e->hardware_keycode, GdkModifierType(0), e->group,
                                        &base, nullptr, nullptr, nullptr);
    switch (base) {
        case GDK_KEY_Tab:
        // X gives Shift+Tab its own key symbol, so both symbols must lead to Tab.
        case GDK_KEY_ISO_Left_Tab:
            return KeyCode::Tab;
        case GDK_KEY_Left:
            return KeyCode::Left;
        case GDK_KEY_Right:
            return KeyCode::Right;
        case GDK_KEY_Up:
            return KeyCode::Up;
        case GDK_KEY_Down:
            return KeyCode::Down;
        case GDK_KEY_Page_Up:
            return KeyCode::PageUp;
        case GDK_KEY_Page_Down:
            return KeyCode::PageDown;
        case GDK_KEY_Home:
            return KeyCode::Home;
        case GDK_KEY_End:
            return KeyCode::End;
        case GDK_KEY_Insert:
            return KeyCode::Insert;
        case GDK_KEY_Delete:
            return KeyCode::Delete;
        case GDK_KEY_BackSpace:
            return KeyCode::Backspace;
        case GDK_KEY_Return:
            return KeyCode::Enter;
        case GDK_KEY_Escape:
            return KeyCode::Escape;
        case GDK_KEY_KP_Enter:
            return KeyCode::KeypadEnter;
        case GDK_KEY_Shift_L:
        case GDK_KEY_Shift_R:
            return KeyCode::Shift;
        case GDK_KEY_Control_L:
        case GDK_KEY_Control_R:
            return KeyCode::Ctrl;
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R:
            return KeyCode::Alt;
        case GDK_KEY_Super_L:
        case GDK_KEY_Super_R:
            return KeyCode::Super;
        default:
            break;
    }
    // The F keys are consecutive in GDK and in KeyCode, so the offset carries over: F5 is 4 past
    // F1 in both.
    if (base >= GDK_KEY_F1 && base <= GDK_KEY_F12) {
        return KeyCode(uint16_t(KeyCode::F1) + (base - GDK_KEY_F1));
    }
    // Letters are stored in upper case: 'a' becomes 'A', code 65. Anything outside printable
    // ASCII, such as 'ä', gets no code, and the Key event then identifies it by its keyval alone.
    const guint32 ch = gdk_keyval_to_unicode(gdk_keyval_to_upper(base));
    if (ch >= 32 && ch < 127) return KeyCode(ch);
    return KeyCode::None;
}

// The modifiers after a key event: GDK reports them as they were before it.
Modifiers modifiers_after(const GdkEventKey* e, KeyCode code) {
    Modifiers m = modifiers_of(e->state);
    const bool down = e->type == GDK_KEY_PRESS;
    switch (code) {
        // A press of Ctrl arrives with the control bit still clear, and its release with the bit
        // still set. The event type therefore overrides the bit of the key itself, and the other
        // modifiers keep GDK's state.
        case KeyCode::Ctrl:
            m.ctrl = down;
            break;
        case KeyCode::Shift:
            m.shift = down;
            break;
        case KeyCode::Alt:
            m.alt = down;
            break;
        case KeyCode::Super:
            m.super = down;
            break;
        default:
            break;
    }
    return m;
}

// GDK counts left, middle, right as 1, 2, 3, whereas Dear ImGui has left, right, middle as 0, 1,
// 2. Buttons 8 and 9 are back and forward. -1 means the button has no place in FedInput's five,
// and the result must be checked before it is used as an index.
int imgui_button(guint gdk_button) {
    switch (gdk_button) {
        case 1:
            return 0;
        case 3:
            return 1;
        case 2:
            return 2;
        case 8:
            return 3;
        case 9:
            return 4;
        default:
            return -1;
    }
}

// Each motion becomes its own event. It is feed_frame that decides how many of them one frame may
// take.
gboolean on_motion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    auto& s = *static_cast<ShellState*>(data);
    const auto* ev = reinterpret_cast<const GdkEvent*>(e);
    push_event(s, PointerMoved{float(e->x), float(e->y), pointer_kind(ev),
                               unit_axis(ev, GDK_AXIS_PRESSURE)});
    return TRUE;
}

gboolean on_button(GtkWidget*, GdkEventButton* e, gpointer data) {
    auto& s = *static_cast<ShellState*>(data);
    // GDK adds double- and triple-click events after the plain presses; those are enough.
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
    const int button = imgui_button(e->button);
    // FALSE passes a button that is not ours on to GTK's other handlers.
    if (button < 0) return FALSE;
    const auto* ev = reinterpret_cast<const GdkEvent*>(e);
    push_event(s, PointerButton{button, e->type == GDK_BUTTON_PRESS, float(e->x), float(e->y),
                                pointer_kind(ev), unit_axis(ev, GDK_AXIS_PRESSURE)});
    return TRUE;
}

gboolean on_scroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
    auto& s = *static_cast<ShellState*>(data);
    Wheel w;
    // Taken from the scroll event itself, so the wheel carries the modifiers of its own moment
    // even if no key event reported them.
    w.mods = modifiers_of(e->state);
    switch (e->direction) {
        case GDK_SCROLL_UP:
            w.dy = 1;
            break;
        case GDK_SCROLL_DOWN:
            w.dy = -1;
            break;
        case GDK_SCROLL_LEFT:
            w.dx = 1;
            break;
        case GDK_SCROLL_RIGHT:
            w.dx = -1;
            break;
        // Smooth scrolling gives fractions on both axes at once: a delta_y of 0.25 (down) becomes
        // a dy of -0.25.
        case GDK_SCROLL_SMOOTH:
            // GDK counts down and right as positive.
            w.dx = float(-e->delta_x);
            w.dy = float(-e->delta_y);
            break;
    }
    // A smooth event can have both deltas at 0, for instance when the fingers leave a touchpad. It
    // would change nothing, so it does not cost a frame.
    if (w.dx != 0 || w.dy != 0) push_event(s, w);
    return TRUE;
}

gboolean on_leave(GtkWidget*, GdkEventCrossing* e, gpointer data) {
    auto& s = *static_cast<ShellState*>(data);
    // While a button is held the pointer stays ours (motion keeps coming from outside).
    constexpr guint BUTTONS = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK |
                              GDK_BUTTON4_MASK | GDK_BUTTON5_MASK;
    // Crossings caused by a grab starting or ending have another mode. The pointer has not really
    // left then, so they are ignored.
    if (e->mode == GDK_CROSSING_NORMAL && !(e->state & BUTTONS)) push_event(s, PointerLeft{});
    return FALSE;
}

gboolean on_touch(GtkWidget*, GdkEventTouch* e, gpointer data) {
    auto& s = *static_cast<ShellState*>(data);
    TouchPhase phase = TouchPhase::Move;
    switch (e->type) {
        case GDK_TOUCH_BEGIN:
            phase = TouchPhase::Start;
            break;
        case GDK_TOUCH_UPDATE:
            phase = TouchPhase::Move;
            break;
        case GDK_TOUCH_END:
            phase = TouchPhase::End;
            break;
        case GDK_TOUCH_CANCEL:
            phase = TouchPhase::Cancel;
            break;
        default:
            return FALSE;
    }
    // GDK's sequence pointer stays the same from a finger's begin to its end, so its value can
    // serve as the id. It is not dereferenced.
    const auto id = uint64_t(reinterpret_cast<uintptr_t>(e->sequence));
    push_event(s, Touch{id, phase, float(e->x), float(e->y),
                        unit_axis(reinterpret_cast<const GdkEvent*>(e), GDK_AXIS_PRESSURE)});
    return TRUE;
}

// Handles presses and releases alike. The event is pushed before the input method sees the key, so
// the key comes before its text in `pending`.
gboolean on_key(GtkWidget*, GdkEventKey* e, gpointer data) {
    auto& s = *static_cast<ShellState*>(data);
    const KeyCode code = key_code(e);
    s.mods = modifiers_after(e, code);
    const bool pressed = e->type == GDK_KEY_PRESS;
    const bool repeat = s.held_keys.repeats(e->hardware_keycode, pressed);
    push_event(s, Key{code, e->keyval, pressed, s.mods, repeat});
    // The input method turns keys into text; its "commit" comes after the key it came from.
    gtk_im_context_filter_keypress(s.im, e);
    // TRUE whatever the input method answered, which keeps GTK's own key handling, such as moving
    // the focus with Tab, from running as well.
    return TRUE;
}

// An empty commit is dropped. The text is copied into the event, as GTK's buffer is only valid
// during the signal.
void on_commit(GtkIMContext*, gchar* text, gpointer data) {
    auto& s = *static_cast<ShellState*>(data);
    if (text && *text) push_event(s, TextInput{text});
}

gboolean on_focus(GtkWidget*, GdkEventFocus* e, gpointer data) {
    auto& s = *static_cast<ShellState*>(data);
    if (e->in) {
        gtk_im_context_focus_in(s.im);
    } else {
        gtk_im_context_focus_out(s.im);
        // Releases that happen while another window has the focus do not arrive here. Without this
        // reset a modifier would stay held, and the first press of a key after coming back would
        // count as an auto-repeat.
        s.mods = {};
        s.held_keys = {};
    }
    push_event(s, FocusChanged{e->in != 0});
    return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& s = *static_cast<ShellState*>(data);
    push_event(s, CloseRequested{});
    // TRUE stops GTK's default answer, which would destroy the window at once.
    return TRUE;  // the application decides
}

// The drop site finishes the drag itself (GTK_DEST_DEFAULT_ALL); only the paths are ours.
void on_drop(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* selection, guint, guint,
             gpointer data) {
    auto& s = *static_cast<ShellState*>(data);
    FilesDropped drop;
    if (gchar** uris = gtk_selection_data_get_uris(selection)) {
        for (gchar** u = uris; *u; ++u) {
            if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
                drop.paths.emplace_back(path);
                g_free(path);
            }
        }
        g_strfreev(uris);
    }
    // A drop without a single local file leaves no event behind.
    if (!drop.paths.empty()) push_event(s, std::move(drop));
}

// GDK merges queued motion events into one by default; a stroke would lose its points. The flag
// is per GDK window, and input arrives on the drawing area's own window, not the toplevel's.
void keep_every_motion(GdkWindow* window) {
    // Works through the whole tree of GDK windows, so it must run once the drawing area's own
    // window exists, which is why on_area_realize calls it.
    gdk_window_set_event_compression(window, FALSE);
    GList* children = gdk_window_get_children(window);
    for (GList* c = children; c; c = c->next) keep_every_motion(GDK_WINDOW(c->data));
    // Frees the list alone. The windows in it still belong to GDK.
    g_list_free(children);
}

// ---- the GL area -----------------------------------------------------------------------------

void set_key_map(ImGuiIO& io) {
    const std::pair<ImGuiKey, KeyCode> MAP[] = {
        {ImGuiKey_Tab, KeyCode::Tab},
        {ImGuiKey_LeftArrow, KeyCode::Left},
        {ImGuiKey_RightArrow, KeyCode::Right},
        {ImGuiKey_UpArrow, KeyCode::Up},
        {ImGuiKey_DownArrow, KeyCode::Down},
        {ImGuiKey_PageUp, KeyCode::PageUp},
        {ImGuiKey_PageDown, KeyCode::PageDown},
        {ImGuiKey_Home, KeyCode::Home},
        {ImGuiKey_End, KeyCode::End},
        {ImGuiKey_Insert, KeyCode::Insert},
        {ImGuiKey_Delete, KeyCode::Delete},
        {ImGuiKey_Backspace, KeyCode::Backspace},
        {ImGuiKey_Space, KeyCode::Space},
        {ImGuiKey_Enter, KeyCode::Enter},
        {ImGuiKey_Escape, KeyCode::Escape},
        {ImGuiKey_KeyPadEnter, KeyCode::KeypadEnter},
        {ImGuiKey_A, KeyCode('A')},
        {ImGuiKey_C, KeyCode('C')},
        {ImGuiKey_V, KeyCode('V')},
        {ImGuiKey_X, KeyCode('X')},
        {ImGuiKey_Y, KeyCode('Y')},
        {ImGuiKey_Z, KeyCode('Z')},
    };
    // KeyMap holds, for each key Dear ImGui knows by name, its index in KeysDown. give_imgui fills
    // KeysDown by KeyCode, so the two must use the same numbers.
    for (const auto& [imgui_key, code] : MAP) io.KeyMap[imgui_key] = int(code);
}

// Destroys the window once the current handler has returned; the loop then ends.
void close_soon(ShellState& s) {
    // Set before the check below, so no further frame is queued while the destruction waits, even
    // when it was already scheduled.
    s.closing = true;
    if (s.idle_close != 0) return;
    s.idle_close = g_idle_add(
        [](gpointer data) {
            auto& st = *static_cast<ShellState*>(data);
            st.idle_close = 0;
            // Destroying the window unrealizes the area, which runs on_area_unrealize, and with
            // its last window gone the GTK application leaves its loop.
            if (st.window) gtk_widget_destroy(st.window);
            return G_SOURCE_REMOVE;
        },
        &s);
}

void fail(ShellState& s, WindowLoopError error) {
    // The first failure wins, as later ones may only follow from it. run_window_shell returns it
    // after the loop has ended.
    if (!s.failure) s.failure = std::move(error);
    close_soon(s);
}

void on_area_realize(GtkGLArea* area, gpointer data) {
    auto& s = *static_cast<ShellState*>(data);
    keep_every_motion(gtk_widget_get_window(s.window));
    gtk_im_context_set_client_window(s.im, gtk_widget_get_window(s.window));

    // Needed before the error check: GTK can report a failed context only through the area's
    // error, and the GL calls below need the context current.
    gtk_gl_area_make_current(area);
    if (const GError* e = gtk_gl_area_get_error(area)) {
        fail(s, {true, Error{"cannot create an OpenGL 3.2 context", {e->message}}});
        return;
    }
    // GDK may settle for an older context when the core one fails; the renderer needs GLSL 150.
    int major = 0, minor = 0;
    gdk_gl_context_get_version(gtk_gl_area_get_context(area), &major, &minor);
    // Puts both parts in one number: 3.1 gives 301 and fails, 3.2 gives 302 and passes, 4.6 gives
    // 406.
    if (major * 100 + minor < 302) {
        fail(s, {true, Error{"cannot create an OpenGL 3.2 context",
                             {"the driver offers OpenGL " + std::to_string(major) + "." +
                              std::to_string(minor)}}});
        return;
    }
    // Runs with the GL context current but before the Dear ImGui context exists, so this callback
    // cannot use Dear ImGui. `create` below can.
    if (s.app.prepare) s.app.prepare();
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the application keeps its own settings
    io.LogFilename = nullptr;
    io.BackendPlatformName = "ivelorn_gtk";
    set_key_map(io);
    if (!ImGui_ImplOpenGL3_Init("#version 150")) {
        // The context is destroyed here because unrealize skips its clean-up while imgui_ready is
        // false.
        ImGui::DestroyContext();
        fail(s, {true, Error{"cannot load the OpenGL functions", {}}});
        return;
    }
    s.imgui_ready = true;
    // Both clocks start together, so `time` reads 0 in `create` and the first DeltaTime counts
    // from here.
    s.start_time = s.frame_time = g_get_monotonic_time();
    {
        std::lock_guard lock(s.wake->mutex);
        // From now on wakes reach the area. This precedes `create`, so workers started there can
        // already ask for frames.
        s.wake->area = s.area;
    }
    if (s.app.create) s.app.create(s.handle);
}

void on_area_unrealize(GtkGLArea* area, gpointer data) {
    auto& s = *static_cast<ShellState*>(data);
    {
        std::lock_guard lock(s.wake->mutex);
        // Taken under the lock, so a wake callback sees either a live area or none.
        s.wake->area = nullptr;
    }
    gtk_im_context_set_client_window(s.im, nullptr);
    // After a failed set-up there is no Dear ImGui context to end, and as `create` did not run,
    // `exit` does not either.
    if (!s.imgui_ready) return;
    gtk_gl_area_make_current(area);
    // The application goes first, while the GL context and Dear ImGui both still work. The
    // renderer follows, as its shutdown looks up its data through the Dear ImGui context destroyed
    // last.
    if (s.app.exit) s.app.exit();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext();
    s.imgui_ready = false;
}

// The frame's cursor reaches the drawing area only when it changes: the desktop asks the
// display server for a cursor by name, which is not free.
void show_cursor(ShellState& s) {
    // A cursor the application set in this frame takes precedence over the one Dear ImGui's
    // widgets want.
    const std::string_view wanted = s.cursor != PointerCursor::Default
                                        ? pointer_cursor_name(s.cursor)
                                        : toolkit_cursor_name(ImGui::GetMouseCursor());
    if (wanted == s.shown_cursor) return;
    GdkWindow* window = gtk_widget_get_window(s.area);
    // Returns before shown_cursor is updated, so the change is tried again in a later frame.
    if (!window) return;
    s.shown_cursor = std::string(wanted);
    GdkCursor* cursor = nullptr;
    if (!wanted.empty()) {
        GdkDisplay* display = gdk_window_get_display(window);
        cursor = gdk_cursor_new_from_name(display, s.shown_cursor.c_str());
        // Cursor themes without the name (a bare X server has none) still hide the pointer.
        if (!cursor && s.cursor == PointerCursor::Hidden) {
            cursor = gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
        }
    }
    // A null cursor, from an empty or unknown name, makes the area use its parent window's. GDK
    // keeps its own reference, so ours is released below.
    gdk_window_set_cursor(window, cursor);
    if (cursor) g_object_unref(cursor);
    os::log_target("ivelorn::window").debug("pointer cursor \"{}\"", s.shown_cursor);
}

// Copies the state into Dear ImGui, and must run before ImGui::NewFrame, which works out clicks
// and key presses by comparing it with the previous frame.
void give_imgui(const FedInput& fed) {
    ImGuiIO& io = ImGui::GetIO();
    if (fed.pointer) {
        io.MousePos = ImVec2((*fed.pointer)[0], (*fed.pointer)[1]);
    } else {
        // Dear ImGui's convention for having no mouse position, so nothing is hovered.
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    for (size_t i = 0; i < fed.buttons.size(); ++i) io.MouseDown[i] = fed.buttons[i];
    for (int k = 0; k < KEY_CODE_COUNT; ++k) io.KeysDown[k] = fed.keys[size_t(k)];
    io.KeyCtrl = fed.mods.ctrl;
    io.KeyShift = fed.mods.shift;
    io.KeyAlt = fed.mods.alt;
    io.KeySuper = fed.mods.super;
    io.MouseWheel = fed.wheel_y;
    io.MouseWheelH = fed.wheel_x;
    if (!fed.text.empty()) io.AddInputCharactersUTF8(fed.text.c_str());
}

RgbaImage read_framebuffer(int width, int height) {
    RgbaImage image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    // OpenGL rows run bottom up; the window is opaque whatever the buffer's alpha says.
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in. With a height of 5 it swaps 0 with 4 and 1 with 3, and row 2
    // stays where it is.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = image.pixels.data() + size_t(y) * row;
        uint8_t* b = image.pixels.data() + size_t(height - 1 - y) * row;
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.begin(), tmp.end(), b);
    }
    for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

// Runs one frame: takes events, feeds Dear ImGui, lets the application build its interface, draws
// it, answers screenshots, and then decides whether another frame follows. GTK has already made
// the area's context and framebuffer current.
gboolean on_render(GtkGLArea*, GdkGLContext*, gpointer data) {
    auto& s = *static_cast<ShellState*>(data);
    if (!s.imgui_ready || s.closing) return TRUE;

    // Sees the list before feed_frame splits it, so events left over from this frame are passed to
    // it again in the next.
    if (s.app.raw_input_hook) s.app.raw_input_hook(s.handle, s.pending);
    const size_t taken = feed_frame(s.fed, s.pending);
    // The application gets exactly the events that went into `fed`. The rest moves to the front of
    // `pending`, and events posted during the frame queue up behind it.
    std::vector<RawEvent> events(std::make_move_iterator(s.pending.begin()),
                                 std::make_move_iterator(s.pending.begin() + long(taken)));
    s.pending.erase(s.pending.begin(), s.pending.begin() + long(taken));

    const gint64 now = g_get_monotonic_time();
    ImGuiIO& io = ImGui::GetIO();
    const int scale = gtk_widget_get_scale_factor(s.area);
    const int width = gtk_widget_get_allocated_width(s.area);
    const int height = gtk_widget_get_allocated_height(s.area);
    io.DisplaySize = ImVec2(float(width), float(height));
    io.DisplayFramebufferScale = ImVec2(float(scale), float(scale));
    // Dear ImGui requires a positive step after its first frame, and two draws can share a clock
    // reading. 16667 µs gives about 0.0167 s.
    io.DeltaTime = std::max(1e-4f, float(now - s.frame_time) / 1e6f);
    s.frame_time = now;
    give_imgui(s.fed);

    spdlog::logger& input_log = os::log_target("ivelorn::input");
    if (input_log.should_log(spdlog::level::debug)) {
        for (const RawEvent& e : events) input_log.debug("{}", describe_event(e));
    }

    // The renderer creates its font texture here on first use, and ImGui::NewFrame needs the font
    // atlas built.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    // Reset in each frame, so a cursor lasts only as long as the application keeps asking for it.
    s.cursor = PointerCursor::Default;
    if (s.app.frame) s.app.frame(s.handle, events);
    show_cursor(s);
    ImGui::Render();

    // GL counts device pixels, the layout counts points: an 800 x 600 area at scale 2 is drawn as
    // 1600 x 1200.
    glViewport(0, 0, width * scale, height * scale);
    glClearColor(s.clear[0], s.clear[1], s.clear[2], s.clear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (!s.drawn) {
        // The moment the window first has something to show: start-up checks time it.
        s.drawn = true;
        os::log_target("ivelorn::window").debug("first frame drawn");
    }

    if (!s.screenshots.empty()) {
        // Read after drawing, while the area's framebuffer is still bound. One reading serves all
        // requests, each getting a copy of the image with its own data.
        RgbaImage image = read_framebuffer(width * scale, height * scale);
        for (std::any& user_data : s.screenshots) {
            s.pending.push_back(ScreenshotTaken{image, std::move(user_data)});
        }
        s.screenshots.clear();
    }
    // The application called `close` during this frame. The window cannot be destroyed inside its
    // own render signal, so that is left to an idle callback.
    if (s.closing) {
        close_soon(s);
        return TRUE;
    }
    // Dear ImGui shows some reactions to input (hover, windows that size themselves) only in
    // the frame after; two more frames let it settle without a repaint request.
    if (!events.empty()) s.settle_frames = 2;
    const bool settling = s.settle_frames > 0;
    if (settling) --s.settle_frames;
    // `pending` can hold events feed_frame held back, screenshot answers, or events posted during
    // the frame, whose own draw request fell in the drawing phase.
    if (!s.pending.empty() || s.repaint_now || settling) {
        queue_frame_soon(s);
    } else {
        // What this frame shows stays until input or a timer: window checks wait for this.
        os::log_target("ivelorn::window").debug("frame drawn, none follows");
    }
    s.repaint_now = false;
    return TRUE;
}

// The icon of every window of the program (the file dialogs' too): GDK hands the window manager
// each picture in _NET_WM_ICON as the window is realised.
void set_window_icons(const std::vector<RgbaImage>& icons) {
    GList* pixbufs = nullptr;
    for (const RgbaImage& icon : icons) {
        // An icon with an empty side or a pixel count that does not match is left out, since
        // GdkPixbuf would read past the data. 16 x 16 needs 1024 bytes.
        if (icon.width <= 0 || icon.height <= 0 ||
            icon.pixels.size() != size_t(icon.width) * size_t(icon.height) * 4)
            continue;
        // g_bytes_new copies the pixels, and the pixbuf holds its own reference to that copy, so
        // `icons` may go away afterwards.
        GBytes* bytes = g_bytes_new(icon.pixels.data(), icon.pixels.size());
        pixbufs = g_list_append(
            pixbufs, gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                               icon.height, icon.width * 4));
        g_bytes_unref(bytes);
    }
    if (pixbufs) gtk_window_set_default_icon_list(pixbufs);
    g_list_free_full(pixbufs, g_object_unref);
}

void on_activate(GtkApplication* gapp, gpointer data) {
    auto& s = *static_cast<ShellState*>(data);
    // The application can be activated more than once, but there is one window per ShellState.
    if (s.window) return;
    if (s.options.icons) set_window_icons(s.options.icons());
    s.window = gtk_application_window_new(gapp);
    gtk_window_set_title(GTK_WINDOW(s.window), s.options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(s.window), s.options.width, s.options.height);

    s.area = gtk_gl_area_new();
    gtk_gl_area_set_required_version(GTK_GL_AREA(s.area), 3, 2);
    gtk_gl_area_set_has_alpha(GTK_GL_AREA(s.area), FALSE);
    gtk_widget_set_size_request(s.area, s.options.min_width, s.options.min_height);
    // GDK delivers only the kinds of events asked for. They are requested before the area is
    // realised, so its window is created with them.
    gtk_widget_add_events(s.area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                      GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                                      GDK_SMOOTH_SCROLL_MASK | GDK_TOUCH_MASK |
                                      GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK);
    gtk_container_add(GTK_CONTAINER(s.window), s.area);

    static const GtkTargetEntry URI_LIST = {const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_dest_set(s.area, GTK_DEST_DEFAULT_ALL, &URI_LIST, 1, GDK_ACTION_COPY);

    s.im = gtk_im_multicontext_new();
    g_signal_connect(s.im, "commit", G_CALLBACK(on_commit), &s);

    g_signal_connect_after(s.area, "realize", G_CALLBACK(on_area_realize), &s);
    // A plain connect runs this before the widget's own unrealize handling, which drops the GL
    // context the shutdown still needs.
    g_signal_connect(s.area, "unrealize", G_CALLBACK(on_area_unrealize), &s);
    g_signal_connect(s.area, "render", G_CALLBACK(on_render), &s);
    g_signal_connect(s.area, "motion-notify-event", G_CALLBACK(on_motion), &s);
    g_signal_connect(s.area, "button-press-event", G_CALLBACK(on_button), &s);
    g_signal_connect(s.area, "button-release-event", G_CALLBACK(on_button), &s);
    g_signal_connect(s.area, "scroll-event", G_CALLBACK(on_scroll), &s);
    g_signal_connect(s.area, "touch-event", G_CALLBACK(on_touch), &s);
    g_signal_connect(s.area, "leave-notify-event", G_CALLBACK(on_leave), &s);
    g_signal_connect(s.area, "drag-data-received", G_CALLBACK(on_drop), &s);
    // Keys and focus belong to the toplevel window, while the pointer signals above come from the
    // area, which makes their positions relative to it.
    g_signal_connect(s.window, "key-press-event", G_CALLBACK(on_key), &s);
    g_signal_connect(s.window, "key-release-event", G_CALLBACK(on_key), &s);
    g_signal_connect(s.window, "focus-in-event", G_CALLBACK(on_focus), &s);
    g_signal_connect(s.window, "focus-out-event", G_CALLBACK(on_focus), &s);
    g_signal_connect(s.window, "delete-event", G_CALLBACK(on_delete), &s);
    // The plus turns the lambda into a plain function pointer, which the G_CALLBACK cast needs.
    // Clearing both pointers makes later frame and resize requests do nothing.
    g_signal_connect(s.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto& st = *static_cast<ShellState*>(data);
                         st.window = nullptr;
                         st.area = nullptr;
                         st.closing = true;
                     }),
                     &s);
    gtk_widget_show_all(s.window);
}

}  // namespace

// ---- the handle -----------------------------------------------------------------------------

void Waker::wake() const {
    if (!target_) return;
    std::lock_guard lock(target_->mutex);
    if (!target_->area || target_->pending) return;
    target_->pending = true;
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) {
            auto& t = **static_cast<std::shared_ptr<WakeTarget>*>(data);
            std::lock_guard inner(t.mutex);
            // Cleared under the lock before the draw is queued, so a wake that comes after this
            // point schedules a callback of its own.
            t.pending = false;
            if (t.area) gtk_widget_queue_draw(t.area);
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<WakeTarget>(target_),
        [](gpointer data) { delete static_cast<std::shared_ptr<WakeTarget>*>(data); });
}

void WindowShell::close() {
    // The window stays until on_render reaches its end and sees the flag, so a frame that calls
    // this is still drawn in full.
    s_.closing = true;
}

void WindowShell::screenshot(std::any user_data) {
    // Queues no frame itself. Asked for during a frame, the picture shows that same frame and
    // comes back as a ScreenshotTaken event in a later one.
    s_.screenshots.push_back(std::move(user_data));
}

void WindowShell::post(RawEvent event) {
    push_event(s_, std::move(event));
}

void WindowShell::repaint() {
    // Takes effect at the end of the frame being drawn, and does not queue a draw by itself.
    s_.repaint_now = true;
}

void WindowShell::repaint_after(double seconds) {
    // Written as a negation so that NaN, like zero and negative times, also means a repaint at
    // once.
    if (!(seconds > 0)) {
        repaint();
        return;
    }
    // Timers further out than a day are as good as never.
    const double micros = std::min(seconds, 86400.0) * 1e6;
    queue_frame_at(s_, g_get_monotonic_time() + gint64(micros));
}

void WindowShell::resize(int width, int height) {
    // Before activation and after the window is destroyed there is nothing to resize.
    if (!s_.window) return;
    gtk_window_resize(GTK_WINDOW(s_.window), std::max(width, s_.options.min_width),
                      std::max(height, s_.options.min_height));
}

Waker WindowShell::waker() const {
    return Waker(s_.wake);
}

double WindowShell::time() const {
    // Seconds since set-up as of the start of the current frame, so the value does not change
    // while a frame is being built.
    return double(s_.frame_time - s_.start_time) / 1e6;
}

void WindowShell::set_clear_color(float r, float g, float b, float a) {
    // The clear comes after the application's part of the frame, so a colour set there already
    // shows in that frame.
    s_.clear = {r, g, b, a};
}

void WindowShell::set_cursor(PointerCursor cursor) {
    // Holds for the current frame only, as on_render goes back to Default before it calls the
    // application.
    s_.cursor = cursor;
}

// Names are those of CSS cursors, which gdk_cursor_new_from_name understands. An empty name stands
// for no choice, and show_cursor then turns to Dear ImGui's cursor.
std::string_view pointer_cursor_name(PointerCursor cursor) {
    switch (cursor) {
        case PointerCursor::Default:
            return "";
        case PointerCursor::Hidden:
            return "none";
        case PointerCursor::Crosshair:
            return "crosshair";
        case PointerCursor::Move:
            return "move";
        case PointerCursor::Grab:
            return "grab";
        case PointerCursor::Grabbing:
            return "grabbing";
        case PointerCursor::NotAllowed:
            return "not-allowed";
    }
    return "";
}

std::string_view toolkit_cursor_name(int imgui_cursor) {
    switch (imgui_cursor) {
        case ImGuiMouseCursor_None:
            return "none";
        case ImGuiMouseCursor_TextInput:
            return "text";
        case ImGuiMouseCursor_ResizeAll:
            return "move";
        case ImGuiMouseCursor_ResizeNS:
            return "ns-resize";
        case ImGuiMouseCursor_ResizeEW:
            return "ew-resize";
        case ImGuiMouseCursor_ResizeNESW:
            return "nesw-resize";
        case ImGuiMouseCursor_ResizeNWSE:
            return "nwse-resize";
        case ImGuiMouseCursor_Hand:
            return "pointer";
        case ImGuiMouseCursor_NotAllowed:
            return "not-allowed";
        default:
            return "";  // the arrow
    }
}

// ---- the loop -------------------------------------------------------------------------------

std::optional<WindowLoopError> run_window_shell(const WindowOptions& options, ShellApp app) {
    // The program name is the X window class and the Wayland application id.
    g_set_prgname(options.app_id.c_str());
    g_set_application_name(options.title.c_str());
    // Unlike gtk_init, this returns when no display can be opened, so the caller gets an error
    // instead of the process ending.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        return WindowLoopError{
            false, Error{"cannot open the display", {display ? display : "DISPLAY is not set"}}};
    }
    ShellState s;
    s.options = options;
    s.app = std::move(app);
    // Several copies may run at once (each with its own drawing).
    s.gapp = gtk_application_new(options.app_id.c_str(), G_APPLICATION_NON_UNIQUE);
    g_signal_connect(s.gapp, "activate", G_CALLBACK(on_activate), &s);
    // Blocks until the window is gone. The program's arguments are not passed on, so GTK does not
    // interpret them.
    const int status = g_application_run(G_APPLICATION(s.gapp), 0, nullptr);

    // Whatever is still scheduled holds the address of `s`, which ends with this function, so it
    // must not fire in a later main loop.
    if (s.repaint_timer) g_source_remove(s.repaint_timer);
    if (s.idle_frame) g_source_remove(s.idle_frame);
    if (s.idle_close) g_source_remove(s.idle_close);
    // Released only now because unrealize, which runs as the window is destroyed, still uses it.
    if (s.im) g_object_unref(s.im);
    g_object_unref(s.gapp);
    // The window is gone from the screen before anything else (such as a relaunched copy) runs.
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
    // Checked before the status, since a failed set-up closes the window in the ordinary way and
    // the loop can then end with status 0.
    if (s.failure) return s.failure;
    if (status != 0) {
        return WindowLoopError{false, Error{"the window loop failed", {}}};
    }
    return std::nullopt;
}

}  // namespace ivelorn::platform
