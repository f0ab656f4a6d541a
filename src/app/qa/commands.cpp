// The QA commands. Sections, each ending with its rows of the command table:
//   documents, view and interface   new, open, home, save/export, undo, redo, view, hideui, pop,
//                                   refimg, canvasdialog, sheet, lang, window, overruns
//   tools and settings              tool, size, opacity, brush, color, sym, fillgap, fillmode
//   painting                        stroke, pen, shape, bench, retouch, fill
//   layers and canvas               layer, layerset, active, lock, reference, canvas
//   selection, clipboard, gradient  wand, select, selectadd, selectsub, sel, copy, paste,
//                                   selshape, gradient
//   flip-book                       flipbook, frame, play
//   filters and transform           invert, filter, xf
//   the table                       the sections' rows, word -> command
#include "app/qa/commands.h"

#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/background_writes.h"
#include "app/command_table.h"
#include "app/document_commands.h"
#include "app/flipbook.h"
#include "app/layer_actions.h"
#include "app/pending_work.h"
#include "app/qa/arguments.h"
#include "app/qa/overrun_watch.h"
#include "app/qa/qa_state.h"
#include "app/workspace/adjustments.h"
#include "app/workspace/canvas_size_dialog.h"
#include "app/workspace/panel_state.h"
#include "app/workspace/reference_image.h"
#include "app/workspace/selection_commands.h"
#include "app/workspace/tile_cache.h"
#include "app/workspace/tools/active_tool.h"
#include "app/workspace/tools/brush.h"
#include "app/workspace/tools/gradient.h"
#include "app/workspace/tools/select.h"
#include "app/workspace/tools/tool_facts.h"
#include "app/workspace/tools/tool_settings.h"
#include "app/workspace/tools/transform.h"
#include "app/workspace/workspace.h"
#include "engine/composite.h"
#include "engine/fill.h"
#include "engine/fill_blend.h"
#include "engine/layer_ops.h"
#include "engine/numeric.h"
#include "engine/quick_shape.h"
#include "engine/retouch.h"
#include "engine/shape_outline.h"
#include "engine/stroke_apply.h"
#include "files/export.h"
#include "ui/hex_colour.h"

namespace ivelorn {
namespace {

constexpr float DEGREE = 0.017453292f;
constexpr float PI_F = 3.14159265f;

struct QaArgs {
    std::string_view text;    // ARGS, untrimmed
    std::vector<float> nums;  // NUMS
    float num(size_t i, float fallback) const { return qa_number_or(nums, i, fallback); }
};

using CommandFn = void (*)(App&, QaHost&, const QaArgs&);

struct CommandRow {
    std::string_view word;
    CommandFn run;
};

void unknown(QaHost& host, std::string_view word) {
    host.report("qa: unknown command " + std::string(word));
}

Layer* active_layer(App& app) {
    if (!app.drawing) return nullptr;
    Document& doc = app.drawing->document;
    if (doc.active >= doc.layers.size()) return nullptr;
    return &doc.layers[doc.active];
}

// ---- documents, view and interface -----------------------------------------------------------

void cmd_new(App& app, QaHost&, const QaArgs& a) {
    new_document(app, sat_cast<uint32_t>(a.num(0, 1600.0f)), sat_cast<uint32_t>(a.num(1, 1200.0f)));
}

void cmd_open(App& app, QaHost&, const QaArgs& a) {
    open_file(app, std::string(a.text));
}

void cmd_home(App& app, QaHost&, const QaArgs&) {
    replace_drawing(app, std::nullopt);
}

// "save" and "export" alike: written on this thread, so the file is complete when the line comes;
// the drawing's path and modified flag stay as they are.
void cmd_write(App& app, QaHost& host, const QaArgs& a) {
    if (!app.drawing) return;
    remember_export_folder(app, std::string(a.text));
    // Pending work is neither committed nor written half-applied: the file holds what was before.
    const Status written = export_file(committed_document(*app.drawing), std::string(a.text));
    if (written) {
        host.report("qa: wrote " + std::string(a.text));
    } else {
        host.report("qa: write failed: " + written.error().text());
    }
}

void cmd_undo(App& app, QaHost& host, const QaArgs&) {
    run_command(app, CommandId::Undo, host.time());
}
void cmd_redo(App& app, QaHost& host, const QaArgs&) {
    run_command(app, CommandId::Redo, host.time());
}

void cmd_view(App& app, QaHost& host, const QaArgs& a) {
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    const uint32_t w = d.document.width;
    const uint32_t h = d.document.height;
    const ViewRect screen = host.screen_rect();
    View v = d.view ? *d.view : fit_view(std::nullopt, w, h, screen);
    const std::string_view kind = qa_first_word(a.text);
    const std::optional<std::string_view> value_text = qa_after_first_comma(a.text);
    const float value = value_text ? qa_number(*value_text).value_or(0.0f) : 0.0f;
    if (kind == "fit") {
        v.pan = {float(w) / 2.0f, float(h) / 2.0f};
        v.zoom = fit_zoom(w, h, screen);
        v.rotation = 0.0f;
        v.mirror = false;
    } else if (kind == "zoom") {
        // A zero zoom would divide by zero in every view mapping.
        v.zoom = std::clamp(value, MIN_ZOOM, MAX_ZOOM);
    } else if (kind == "rot") {
        v.rotation = value * DEGREE;
    } else if (kind == "flip") {
        v.mirror = !v.mirror;
    }
    d.view = std::make_unique<View>(v);
}

void cmd_hideui(App& app, QaHost& host, const QaArgs&) {
    run_command(app, CommandId::HideInterface, host.time());
}

void cmd_gallery(App& app, QaHost&, const QaArgs& a) {
    set_widget_gallery(app.qa->gallery, a.text);
}

void cmd_refimg(App& app, QaHost& host, const QaArgs& a) {
    load_reference_image(app, std::string(a.text), host.time());
}

// QA only: the canvas-size dialog opens as its menu entry opens it.
void cmd_canvasdialog(App& app, QaHost& host, const QaArgs&) {
    if (!app.drawing) return;
    run_command(app, CommandId::CanvasSize, host.time());
    workspace(app).popup = Popup::None;
}

void cmd_pop(App& app, QaHost&, const QaArgs& a) {
    struct Row {
        std::string_view name;
        Popup popup;
    };
    constexpr std::array<Row, 5> POPUPS{{{"brushes", Popup::Brushes},
                                         {"layers", Popup::Layers},
                                         {"color", Popup::Colour},
                                         {"menu", Popup::Menu},
                                         {"adjust", Popup::Adjustments}}};
    workspace(app).popup = Popup::None;
    for (const Row& r : POPUPS) {
        if (r.name == a.text) workspace(app).popup = r.popup;
    }
}

// Where the open sheet's panel last drew its top-left corner, for scripts that click inside it.
void cmd_sheet(App& app, QaHost& host, const QaArgs&) {
    const float x = workspace(app).panels ? workspace(app).panels->sheet_x : 0.0f;
    const float y = workspace(app).panels ? workspace(app).panels->sheet_y : 0.0f;
    host.report(fmt::format("qa: sheet {},{}", std::lround(x), std::lround(y)));
}

// QA only: the language setting by its stored name ("Ja", "ZhHant"), anything else the system's;
// the appearance follows in the next frame as it does for the menu.
void cmd_lang(App& app, QaHost&, const QaArgs& a) {
    app.settings.lang = LANG_SYSTEM;
    for (int i = 0; i < LANGUAGE_COUNT; ++i) {
        if (language_variant_name(Language(i)) == a.text) app.settings.lang = uint8_t(i);
    }
}

// QA only: the window's size in points, W,H.
void cmd_window(App&, QaHost& host, const QaArgs& a) {
    if (a.nums.size() < 2) return unknown(host, "window");
    host.resize_window(int(std::lround(a.nums[0])), int(std::lround(a.nums[1])));
}

// QA only: the watch over cut text ("overruns:watch", then "overruns" for the report).
void cmd_overruns(App& app, QaHost& host, const QaArgs& a) {
    overrun_command(app.qa->overruns, host, a.text);
}

constexpr CommandRow DOCUMENT_COMMANDS[] = {
    {"new", cmd_new},
    {"open", cmd_open},
    {"home", cmd_home},
    {"save", cmd_write},
    {"export", cmd_write},
    {"undo", cmd_undo},
    {"redo", cmd_redo},
    {"view", cmd_view},
    {"hideui", cmd_hideui},
    {"pop", cmd_pop},
    {"gallery", cmd_gallery},
    {"refimg", cmd_refimg},
    {"canvasdialog", cmd_canvasdialog},
    {"sheet", cmd_sheet},
    {"lang", cmd_lang},
    {"window", cmd_window},
    {"overruns", cmd_overruns},
};

// ---- tools and settings -----------------------------------------------------------------------

// Any word but a tool's QA name chooses the brush (set_tool_as_is says how it is set).
void cmd_tool(App& app, QaHost&, const QaArgs& a) {
    Tool tool = Tool::Brush;
    for (const ToolFacts& t : all_tool_facts()) {
        if (t.qa_name == a.text) tool = t.tool;
    }
    set_tool_as_is(app, tool);
}

void cmd_size(App& app, QaHost&, const QaArgs& a) {
    active_tool_size(app) = std::clamp(a.num(0, 10.0f), MIN_TOOL_SIZE, MAX_TOOL_SIZE);
}

void cmd_opacity(App& app, QaHost&, const QaArgs& a) {
    // Opacities and strengths are fractions; anything outside would over- or under-paint.
    const float v = std::clamp(a.num(0, 1.0f), 0.0f, 1.0f);
    Settings& s = app.settings;
    const ToolFacts& tool = active_tool_facts(app);
    if (tool.opacity) {
        s.*tool.opacity = v;
    } else if (const uint64_t preset = s.*tool.preset; preset < s.brushes.size()) {
        s.brushes[size_t(preset)].opacity = v;
    }
}

void cmd_brush(App& app, QaHost&, const QaArgs& a) {
    Settings& s = app.settings;
    if (s.brushes.empty()) return;
    s.brush = std::min<uint64_t>(qa_unsigned(a.text).value_or(0), s.brushes.size() - 1);
}

void cmd_color(App& app, QaHost&, const QaArgs& a) {
    if (const std::optional<Rgb> c = parse_hex_colour(a.text)) app.settings.color = *c;
}

void cmd_sym(App& app, QaHost&, const QaArgs& a) {
    Symmetry& sym = app.settings.symmetry;
    if (a.text == "v") {
        sym.mode = SymmetryMode::Vertical;
    } else if (a.text == "h") {
        sym.mode = SymmetryMode::Horizontal;
    } else if (a.text == "q") {
        sym.mode = SymmetryMode::Quadrant;
    } else if (a.text.starts_with('r')) {
        const std::optional<uint64_t> n = qa_unsigned(a.text.substr(1));
        sym.mode = SymmetryMode::Radial;
        sym.radial_count = n && *n <= 255 ? uint8_t(*n) : 6;
    } else {
        sym.mode = SymmetryMode::Off;
    }
}

void cmd_fillgap(App& app, QaHost&, const QaArgs& a) {
    app.settings.fill_gap = sat_cast<uint32_t>(a.num(0, 0.0f));
}

void cmd_fillmode(App& app, QaHost&, const QaArgs& a) {
    app.settings.fill_mode = FillMode(sat_cast<uint8_t>(a.num(0, 0.0f)));
}

constexpr CommandRow TOOL_COMMANDS[] = {
    {"tool", cmd_tool},   {"size", cmd_size}, {"opacity", cmd_opacity}, {"brush", cmd_brush},
    {"color", cmd_color}, {"sym", cmd_sym},   {"fillgap", cmd_fillgap}, {"fillmode", cmd_fillmode},
};

// ---- painting ---------------------------------------------------------------------------------

constexpr int LINE_STEPS = 60;
constexpr int RETOUCH_STEPS = 40;
// The strength of the dab a held pointer adds after each step of a scripted retouch stroke.
constexpr float RETOUCH_HOLD_RATE = 0.6f;

void cmd_stroke(App& app, QaHost& host, const QaArgs& a) {
    if (a.nums.size() < 4) return unknown(host, "stroke");
    const float x1 = a.nums[0], y1 = a.nums[1], x2 = a.nums[2], y2 = a.nums[3];
    const float p = a.num(4, 1.0f);
    std::vector<StrokeSample> samples;
    for (int i = 0; i <= LINE_STEPS; ++i) {
        const float t = float(i) / float(LINE_STEPS);
        samples.push_back({x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, p});
    }
    paint_stroke_points(app, samples);
}

// A pen-like stroke: a small wave, thin at both ends.
void cmd_pen(App& app, QaHost& host, const QaArgs& a) {
    if (a.nums.size() < 4) return unknown(host, "pen");
    const float x1 = a.nums[0], y1 = a.nums[1], x2 = a.nums[2], y2 = a.nums[3];
    std::vector<StrokeSample> samples;
    for (int i = 0; i <= LINE_STEPS; ++i) {
        const float t = float(i) / float(LINE_STEPS);
        samples.push_back({x1 + (x2 - x1) * t, y1 + (y2 - y1) * t + 6.0f * std::sin(9.0f * t),
                           std::max(std::sin(PI_F * t), 0.05f)});
    }
    paint_stroke_points(app, samples);
}

// QuickShape: a wobbly stroke through the given corners (20 samples a segment, the last corner
// not reached), replaced by the outline of the shape it is recognised as, if any.
constexpr int SHAPE_SEGMENT_SAMPLES = 20;
constexpr float SHAPE_PRESSURE = 0.8f;

void cmd_shape(App& app, QaHost& host, const QaArgs& a) {
    if (a.nums.size() < 4) return unknown(host, "shape");
    const size_t corners = a.nums.size() / 2;
    std::vector<StrokeSample> samples;
    int k = 0;
    for (size_t i = 0; i + 1 < corners; ++i) {
        const float ax = a.nums[2 * i], ay = a.nums[2 * i + 1];
        const float bx = a.nums[2 * i + 2], by = a.nums[2 * i + 3];
        for (int j = 0; j < SHAPE_SEGMENT_SAMPLES; ++j, ++k) {
            const float t = float(j) / float(SHAPE_SEGMENT_SAMPLES);
            const float w = 2.0f * std::sin(0.7f * float(k));
            samples.push_back({ax + (bx - ax) * t + w, ay + (by - ay) * t - w, SHAPE_PRESSURE});
        }
    }
    Layer* layer = active_layer(app);
    if (!layer) return;
    OpenDrawing& d = *app.drawing;
    Document& doc = d.document;
    if (!begin_edit(app)) return;
    // Like a stroke of the brush or eraser, but the selection does not limit it.
    Stroke s = stroke_new(active_brush(app), app.settings.color, active_tool_facts(app).erases,
                          layer->alpha_lock, doc.width, doc.height);
    s.symmetry = app.settings.symmetry;
    for (const StrokeSample& sample : samples)
        stroke_add_point(s, sample.x, sample.y, sample.pressure);
    if (const std::optional<QuickShape> q = recognise_shape(s.samples)) {
        host.report("qa: quickshape " + quick_shape_debug(*q));
        s = stroke_restart(s);
        std::vector<StrokeSample> outline;
        for (const Vec2 p : shape_outline_points(*q)) outline.push_back({p.x, p.y, SHAPE_PRESSURE});
        stroke_replay(s, outline);
    }
    stroke_finish(s);
    commit_edit(d, commit_stroke(s, *layer));
}

// Page faults of this process so far that the kernel served without reading a file: fresh memory
// touched for the first time, the cost the bench shows beside its time.
int64_t minor_faults() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_minflt;
}

void cmd_bench(App& app, QaHost& host, const QaArgs& a) {
    const uint64_t n = sat_cast<uint64_t>(a.num(0, 50.0f));
    const int64_t faults_before = minor_faults();
    const auto start = std::chrono::steady_clock::now();
    std::vector<StrokeSample> samples(201);
    for (uint64_t k = 0; k < n; ++k) {
        const float r = float((23 * k) % 1000 + 40);
        for (size_t i = 0; i < samples.size(); ++i) {
            samples[i] = {9.0f * float(i) + 30.0f, 30.0f * std::sin(0.2f * float(i)) + r, 0.8f};
        }
        paint_stroke_points(app, samples);
    }
    if (app.drawing) {
        OpenDrawing& d = *app.drawing;
        const float zoom = d.view ? d.view->zoom : 1.0f;
        const std::shared_ptr<TextureService> service = d.tile_cache->service;
        update_tile_textures(*d.tile_cache, service, d.document, nullptr, zoom,
                             frame_to_flatten(d.document), false);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    host.report(fmt::format("qa: bench {} strokes in {:.0f} ms", n, ms));
    // A line of its own: the bench line ends at " ms" for whatever reads it.
    host.report(fmt::format("qa: page faults {}", minor_faults() - faults_before));
}

// A Blur & liquify stroke along a line, held still for a moment at each of its points.
void cmd_retouch(App& app, QaHost& host, const QaArgs& a) {
    if (a.nums.size() < 4) return unknown(host, "retouch");
    Layer* layer = active_layer(app);
    if (!layer) return;
    const std::string_view word = qa_first_word(a.text);
    RetouchMode mode = RetouchMode::Blur;
    if (word == "push") mode = RetouchMode::Push;
    if (word == "twirl") mode = RetouchMode::TwirlRight;
    if (word == "pinch") mode = RetouchMode::Pinch;
    if (word == "expand") mode = RetouchMode::Expand;
    OpenDrawing& d = *app.drawing;
    Document& doc = d.document;
    if (!begin_edit(app)) return;
    const Settings& set = app.settings;
    RetouchStroke s =
        retouch_stroke_new(mode, set.retouch_size, set.retouch_strength, doc.width, doc.height);
    if (doc.selection) s.selection = *doc.selection;
    const float x1 = a.nums[0], y1 = a.nums[1], x2 = a.nums[2], y2 = a.nums[3];
    for (int i = 0; i <= RETOUCH_STEPS; ++i) {
        const float t = float(i) / float(RETOUCH_STEPS);
        retouch_stroke_to(s, *layer, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t, 1.0f);
        if (mode != RetouchMode::Push && s.last) {
            retouch_dab(s, *layer, *s.last, *s.last, 1.0f, RETOUCH_HOLD_RATE);
        }
    }
    commit_edit(d, std::vector<TileKey>(s.touched.begin(), s.touched.end()));
}

// A bucket fill at (X, Y), painting hidden and locked layers alike (no refusals of the canvas).
void cmd_fill(App& app, QaHost& host, const QaArgs& a) {
    if (a.nums.size() < 2) return unknown(host, "fill");
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    const Settings& s = app.settings;
    if (!begin_edit(app)) return;
    const std::vector<TileKey> keys =
        fill_region(d.document, sat_cast<int32_t>(a.nums[0]), sat_cast<int32_t>(a.nums[1]),
                    packed_rgb(s.color), s.fill_tolerance, s.fill_all_layers, s.fill_gap);
    commit_edit(d, keys);
}

constexpr CommandRow PAINTING_COMMANDS[] = {
    {"stroke", cmd_stroke}, {"pen", cmd_pen},         {"shape", cmd_shape},
    {"bench", cmd_bench},   {"retouch", cmd_retouch}, {"fill", cmd_fill},
};

// ---- layers and canvas ------------------------------------------------------------------------

// A QA word and the command it names.
struct CommandWord {
    std::string_view word;
    CommandId id;
};

// The command `word` names in `words`, else `otherwise`.
template <size_t N>
CommandId command_of(std::string_view word, const std::array<CommandWord, N>& words,
                     CommandId otherwise) {
    for (const CommandWord& w : words) {
        if (w.word == word) return w.id;
    }
    return otherwise;
}

void cmd_layer(App& app, QaHost& host, const QaArgs& a) {
    constexpr std::array<CommandWord, 6> WORDS{{{"up", CommandId::MoveUp},
                                                {"down", CommandId::MoveDown},
                                                {"dup", CommandId::Duplicate},
                                                {"del", CommandId::DeleteLayer},
                                                {"merge", CommandId::MergeDown},
                                                {"clear", CommandId::ClearLayer}}};
    run_command(app, command_of(a.text, WORDS, CommandId::NewLayer), host.time());
}

void cmd_layerset(App& app, QaHost&, const QaArgs& a) {
    if (!app.drawing) return;
    OpenDrawing& d = *app.drawing;
    if (!begin_edit(app)) return;
    const std::string_view prop = qa_first_word(a.text);
    const std::optional<std::string_view> value = qa_after_first_comma(a.text);
    if (Layer* layer = active_layer(app)) {
        if (prop == "clip") {
            layer->clip = !layer->clip;
        } else if (prop == "lock") {
            layer->alpha_lock = !layer->alpha_lock;
        } else if (prop == "hide") {
            layer->visible = !layer->visible;
        } else if (prop == "blend") {
            layer->blend = blend_mode_from_label(value.value_or("")).value_or(BlendMode::Normal);
        } else if (prop == "opacity") {
            const float v = value ? qa_number(*value).value_or(1.0f) : 1.0f;
            // An opacity outside 0..1 would over-paint or invert in the composite.
            layer->opacity = std::clamp(v, 0.0f, 1.0f);
        }
    }
    commit_edit_whole(d);
}

void cmd_active(App& app, QaHost&, const QaArgs& a) {
    if (!app.drawing) return;
    Document& doc = app.drawing->document;
    if (doc.layers.empty()) return;
    doc.active = std::min<uint64_t>(sat_cast<uint64_t>(a.num(0, 0.0f)), doc.layers.size() - 1);
}

void cmd_lock(App& app, QaHost&, const QaArgs&) {
    if (Layer* layer = active_layer(app)) layer->locked = !layer->locked;
}

void cmd_reference(App& app, QaHost&, const QaArgs&) {
    if (Layer* layer = active_layer(app)) layer->reference = !layer->reference;
}

// The canvas commands by word, else a new size W,H (",scale" resizes the picture too): one undo
// step even at the same size, unlike the dialog's Apply.
void cmd_canvas(App& app, QaHost& host, const QaArgs& a) {
    constexpr std::array<CommandWord, 5> WORDS{{{"crop", CommandId::CropToSelection},
                                                {"rotcw", CommandId::RotateClockwise},
                                                {"rotccw", CommandId::RotateCounterClockwise},
                                                {"flipv", CommandId::FlipVertical},
                                                {"flatten", CommandId::Flatten}}};
    const CommandId id = command_of(a.text, WORDS, CommandId::CanvasSize);
    if (id != CommandId::CanvasSize) return run_command(app, id, host.time());
    if (a.nums.size() < 2 || !app.drawing) return;
    resize_canvas_edit(app, sat_cast<uint32_t>(a.nums[0]), sat_cast<uint32_t>(a.nums[1]),
                       a.text.ends_with("scale"));
}

constexpr CommandRow LAYER_COMMANDS[] = {
    {"layer", cmd_layer}, {"layerset", cmd_layerset},   {"active", cmd_active},
    {"lock", cmd_lock},   {"reference", cmd_reference}, {"canvas", cmd_canvas},
};

// ---- selection, clipboard and gradient -------------------------------------------------------

void cmd_selshape(App& app, QaHost&, const QaArgs& a) {
    const uint8_t n = sat_cast<uint8_t>(a.num(0, 0.0f));
    // A number past the known shapes would index nothing; the settings file reads it as Lasso too.
    app.settings.select_shape = n < SELECT_SHAPE_COUNT ? SelectShape(n) : SelectShape::Lasso;
}

void cmd_wand(App& app, QaHost& host, const QaArgs& a) {
    if (a.nums.size() < 2) return unknown(host, "wand");
    app.settings.select_shape = SelectShape::MagicWand;
    selection_press(app, {a.nums[0], a.nums[1]}, {});
}

// A dragged selection through the points: Shift at the press adds, Alt subtracts (and is still
// held at the release); no Shift at the release, so no square is forced.
void select_with(App& app, const QaArgs& a, platform::Modifiers mods) {
    const std::string_view shape = qa_first_word(a.text);
    app.settings.select_shape = shape == "rect"      ? SelectShape::Rectangle
                                : shape == "ellipse" ? SelectShape::Ellipse
                                                     : SelectShape::Lasso;
    if (a.nums.size() < 2) return;
    selection_press(app, {a.nums[0], a.nums[1]}, mods);
    if (!app.drawing) return;
    const float zoom = app.drawing->view ? app.drawing->view->zoom : 1.0f;
    for (size_t i = 2; i + 1 < a.nums.size(); i += 2) {
        selection_drag_to(app, {a.nums[i], a.nums[i + 1]}, zoom);
    }
    selection_release(app, {.alt = mods.alt});
}

void cmd_select(App& app, QaHost&, const QaArgs& a) {
    select_with(app, a, {});
}
void cmd_selectadd(App& app, QaHost&, const QaArgs& a) {
    select_with(app, a, {.shift = true});
}
void cmd_selectsub(App& app, QaHost&, const QaArgs& a) {
    select_with(app, a, {.alt = true});
}

// An i32 written with an optional sign and digits only.
std::optional<int32_t> qa_i32(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.size() > 10) return std::nullopt;
    int64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return int32_t(v);
}

void cmd_sel(App& app, QaHost& host, const QaArgs& a) {
    constexpr std::array<CommandWord, 7> WORDS{{{"all", CommandId::SelectAll},
                                                {"invert", CommandId::InvertSelection},
                                                {"grow", CommandId::GrowSelection},
                                                {"feather", CommandId::FeatherSelection},
                                                {"layer", CommandId::SelectLayerContent},
                                                {"clear", CommandId::ClearSelection},
                                                {"fill", CommandId::FillSelection}}};
    const CommandId id = command_of(qa_first_word(a.text), WORDS, CommandId::Deselect);
    const std::optional<std::string_view> amount = qa_after_first_comma(a.text);
    const int32_t n = amount ? qa_i32(*amount).value_or(4) : 4;
    run_command(app, id, host.time(), n);
}

void cmd_copy(App& app, QaHost& host, const QaArgs&) {
    run_command(app, CommandId::Copy, host.time());
}
void cmd_paste(App& app, QaHost& host, const QaArgs&) {
    run_command(app, CommandId::Paste, host.time());
}

// A gradient from (X1, Y1) to (X2, Y2), radial when ARGS ends with "radial", written at once.
void cmd_gradient(App& app, QaHost& host, const QaArgs& a) {
    if (a.nums.size() < 4) return unknown(host, "gradient");
    const bool radial = a.text.ends_with("radial");
    app.settings.fill_mode = radial ? FillMode::RadialGradient : FillMode::LinearGradient;
    Layer* layer = active_layer(app);
    if (!layer) return;
    OpenDrawing& d = *app.drawing;
    if (!begin_edit(app)) return;
    Stroke s = gradient_fill(d.document, app.settings.color, {a.nums[0], a.nums[1]},
                             {a.nums[2], a.nums[3]}, radial);
    commit_edit(d, commit_stroke(s, *layer));
}

constexpr CommandRow SELECTION_COMMANDS[] = {
    {"wand", cmd_wand},           {"select", cmd_select},     {"selectadd", cmd_selectadd},
    {"selectsub", cmd_selectsub}, {"sel", cmd_sel},           {"copy", cmd_copy},
    {"paste", cmd_paste},         {"selshape", cmd_selshape}, {"gradient", cmd_gradient},
};

// ---- flip-book --------------------------------------------------------------------------------

void cmd_flipbook(App& app, QaHost& host, const QaArgs&) {
    run_command(app, CommandId::Flipbook, host.time());
}

// Frames are numbered from 1, the background not counted; anything unreadable is the first.
void cmd_frame(App& app, QaHost&, const QaArgs& a) {
    const uint64_t n = std::max<uint64_t>(qa_unsigned(a.text).value_or(1), 1);
    const uint64_t first = frame_range(app.drawing->document).first;
    go_to_frame(app, first + std::min(n - 1, UINT64_MAX - first));
}

void cmd_play(App& app, QaHost& host, const QaArgs&) {
    toggle_playback(app, host.time());
}

constexpr CommandRow FLIPBOOK_COMMANDS[] = {
    {"flipbook", cmd_flipbook},
    {"frame", cmd_frame},
    {"play", cmd_play},
};

// ---- filters and transform --------------------------------------------------------------------

void cmd_invert(App& app, QaHost& host, const QaArgs&) {
    apply_filter_with_undo(app, {.kind = FilterKind::HueSaturationBrightness, .flag = true},
                           host.time());
}

void cmd_filter(App& app, QaHost& host, const QaArgs& a) {
    const std::string_view kind = qa_first_word(a.text);
    if (kind == "apply") return end_adjustment(app, true);
    if (kind == "cancel") return end_adjustment(app, false);
    FilterParams p{.kind = FilterKind::GaussianBlur, .p0 = a.num(0, 8.0f)};
    if (kind == "motion") {
        p = {.kind = FilterKind::MotionBlur, .p0 = a.num(0, 20.0f), .p1 = a.num(1, 0.0f)};
    } else if (kind == "sharpen") {
        p = {.kind = FilterKind::Sharpen, .p0 = a.num(0, 1.0f), .p1 = 2.0f};
    } else if (kind == "noise") {
        p = {.kind = FilterKind::Noise, .flag = true, .p0 = a.num(0, 0.2f)};
    } else if (kind == "hue") {
        p = {.kind = FilterKind::HueSaturationBrightness,
             .p0 = a.num(0, 0.0f),
             .p1 = a.num(1, 0.0f),
             .p2 = a.num(2, 0.0f)};
    }
    begin_adjustment(app, p, host.time());
}

void cmd_xf(App& app, QaHost&, const QaArgs& a) {
    const std::string_view word = qa_first_word(a.text);
    if (word == "apply") return end_transform(app, true);
    if (word == "cancel") return end_transform(app, false);
    if (!app.drawing || !app.drawing->transform) return;
    TransformPose& pose = app.drawing->transform->pose;
    pose.translation = {a.num(0, 0.0f), a.num(1, 0.0f)};
    pose.scale = {a.num(2, 1.0f), a.num(2, 1.0f)};
    pose.rotation = a.num(3, 0.0f) * DEGREE;
}

constexpr CommandRow FILTER_COMMANDS[] = {
    {"invert", cmd_invert},
    {"filter", cmd_filter},
    {"xf", cmd_xf},
};

// ---- the table --------------------------------------------------------------------------------

// Each section's rows, in the order they are searched.
constexpr std::span<const CommandRow> COMMANDS[] = {
    DOCUMENT_COMMANDS,  TOOL_COMMANDS,     PAINTING_COMMANDS, LAYER_COMMANDS,
    SELECTION_COMMANDS, FLIPBOOK_COMMANDS, FILTER_COMMANDS,
};

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

}  // namespace

std::optional<BlendMode> blend_mode_from_label(std::string_view label) {
    struct Row {
        std::string_view label;
        BlendMode mode;
    };
    constexpr std::array<Row, 13> LABELS{{
        {"Normal", BlendMode::Normal},
        {"Multiply", BlendMode::Multiply},
        {"Screen", BlendMode::Screen},
        {"Overlay", BlendMode::Overlay},
        {"Darken", BlendMode::Darken},
        {"Lighten", BlendMode::Lighten},
        {"Color Dodge", BlendMode::ColorDodge},
        {"Color Burn", BlendMode::ColorBurn},
        {"Hard Light", BlendMode::HardLight},
        {"Soft Light", BlendMode::SoftLight},
        {"Difference", BlendMode::Difference},
        {"Exclusion", BlendMode::Exclusion},
        {"add (linear dodge)", BlendMode::Add},
    }};
    for (const Row& r : LABELS) {
        if (equal_ignoring_ascii_case(r.label, label)) return r.mode;
    }
    return std::nullopt;
}

void run_qa_command(App& app, QaHost& host, std::string_view command) {
    const auto [word, args] = split_qa_command(command);
    for (const std::span<const CommandRow> section : COMMANDS) {
        for (const CommandRow& row : section) {
            if (row.word == word) return row.run(app, host, QaArgs{args, qa_numbers(args)});
        }
    }
    unknown(host, word);
}

}  // namespace ivelorn
