// The flip-book bar along the bottom of the workspace. Each frame:
//   1. the line along its top edge;
//   2. the controls, left to right: previous, Play/Pause, next, the frame cells, Add and
//      Duplicate frame, fps, onion skin and the background switch; the buttons and cells only
//      record a command;
//   3. a settings change wins over the recorded command (it is written at once, with no undo
//      step); otherwise the command runs;
//   4. while playback runs, the next frame is asked for one frame period later.
#include "app/workspace/flipbook_bar.h"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

#include "app/app.h"
#include "app/flipbook.h"
#include "app/layer_actions.h"
#include "app/workspace/canvas_input.h"
#include "app/workspace/panels.h"
#include "engine/numeric.h"
#include "ui/i18n.h"
#include "ui/icons.h"
#include "ui/repaint.h"
#include "ui/tooltips.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

constexpr float BAR_HEIGHT = 44.0f;
constexpr float ITEM_SPACING = 6.0f;
constexpr float CELL_SIDE = 28.0f;
constexpr float ICON_BUTTON_WIDTH = 30.0f;  // what icon_button reserves
constexpr float CELL_SPACING = 3.0f;
constexpr float FPS_MIN = 1.0f, FPS_MAX = 30.0f;
constexpr float ONION_MAX = 3.0f;

struct StepBack {};
struct StepForward {};
struct PlayPause {};
struct GoTo {
    uint64_t layer;
};
struct AddFrame {
    LayerAction action;
};
using BarCommand = std::variant<std::monostate, StepBack, StepForward, PlayPause, GoTo, AddFrame>;

// The next item on the row, `spacing` after the last one, its `height` centred in the bar.
void next_item(float height, float spacing = ITEM_SPACING) {
    ImGui::SameLine(0.0f, spacing);
    ImGui::SetCursorPosY((BAR_HEIGHT - height) / 2.0f);
}

// A text of the row in the proportional 12 pt, answering hover for its tooltip.
Interaction bar_text(std::string_view text, const ThemeColors& c, float spacing = ITEM_SPACING) {
    const ImVec2 size = text_size(FontFamily::Proportional, 12.0f, text);
    next_item(size.y, spacing);
    const Interaction r = reserve("bar_text", size, Sense::Hover);
    ImGui::GetWindowDrawList()->AddText(widget_font(FontFamily::Proportional, 12.0f), 12.0f, r.min,
                                        straight_u32(c.text_secondary), text.data(),
                                        text.data() + text.size());
    return r;
}

// The numbered cells of the frames; a click records a go-to for its frame. Only the cells in view
// are laid out (the strip's content width is set by its caller), so a flip-book of a million
// frames costs a frame what one of ten does. While playing, the strip scrolls so that the shown
// frame stays in sight.
void frame_strip(FrameRange range, uint64_t shown, bool playing, const ThemeColors& c,
                 BarCommand& command) {
    constexpr float PITCH = CELL_SIDE + CELL_SPACING;
    const float width = ImGui::GetWindowWidth();
    if (playing && shown >= range.first && shown < range.count)
        ImGui::SetScrollX(float(shown - range.first) * PITCH + (CELL_SIDE - width) / 2);
    const float scroll = ImGui::GetScrollX();
    const uint64_t from =
        range.first + std::min(sat_cast<uint64_t>(scroll / PITCH), range.frames());
    const uint64_t to = std::min(range.count, from + sat_cast<uint64_t>(width / PITCH) + 2);
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (uint64_t layer = from; layer < to; ++layer) {
        ImGui::SetCursorPos(ImVec2(float(layer - range.first) * PITCH, 0.0f));
        ImGui::PushID(int(layer));
        const Interaction r = reserve("frame_cell", ImVec2(CELL_SIDE, CELL_SIDE), Sense::Click);
        ImGui::PopID();
        const bool current = layer == shown;
        list->AddRectFilled(r.min, r.max, straight_u32(current ? c.accent : c.panel_bg), 5.0f);
        list->AddRect(r.min, r.max, straight_u32(c.divider), 5.0f, 0, 1.0f);
        const std::string number = std::to_string(layer - range.first + 1);
        const ImVec2 size = text_size(FontFamily::SansMedium, 12.0f, number);
        list->AddText(widget_font(FontFamily::SansMedium, 12.0f), 12.0f,
                      ImVec2((r.min.x + r.max.x - size.x) / 2, (r.min.y + r.max.y - size.y) / 2),
                      current ? IM_COL32_WHITE : straight_u32(c.text_secondary), number.c_str());
        hover_tooltip(r, tr_fmt("Frame {}", number), std::nullopt, c);
        if (r.clicked) command = GoTo{layer};
    }
}

void run_command(App& app, const BarCommand& command, double now) {
    if (!app.drawing) return;
    const Document& doc = app.drawing->document;
    if (std::holds_alternative<StepBack>(command)) {
        go_to_frame(app, neighbour_frame(doc, false));
    } else if (std::holds_alternative<StepForward>(command)) {
        go_to_frame(app, neighbour_frame(doc, true));
    } else if (std::holds_alternative<PlayPause>(command)) {
        toggle_playback(app, now);
    } else if (const auto* go = std::get_if<GoTo>(&command)) {
        go_to_frame(app, go->layer);
    } else if (const auto* add = std::get_if<AddFrame>(&command)) {
        go_to_frame(app, doc.active);  // stops playback
        layer_action(app, add->action);
    }
}

// "Add frame" and "Duplicate frame": text buttons, or icon buttons where the bar is narrow.
struct FrameButton {
    std::string_view label;
    Icon icon;
    LayerAction action;
};
constexpr FrameButton FRAME_BUTTONS[] = {
    {"Add frame", Icon::NewLayer, LayerAction::AddLayer},
    {"Duplicate frame", Icon::Duplicate, LayerAction::Duplicate}};

// How the controls fit a bar `bar_width` wide: the strip as wide as its cells, at most
// max(112, bar width - 640); where everything would not fit, the strip gives up its width first
// (down to one cell; it scrolls), then the two frame buttons show their icons, their labels in
// their tooltips.
struct BarFit {
    float strip_width;
    float cells_width;  // the whole strip, which scrolls inside strip_width
    bool icon_buttons;
};

BarFit fit_bar(const App& app, FrameRange range, float bar_width) {
    const auto text_width = [](std::string_view t) {
        return text_size(FontFamily::Proportional, 12.0f, t).x;
    };
    const Anim& anim = *app.drawing->document.anim;
    // Everything but the strip and the frame buttons, with the spacing around them: the lead-in,
    // the three playback buttons, the gaps before the strip and the frame buttons, and the
    // settings (set apart by 8 more).
    const float playback = text_button_width("◀", std::nullopt) +
                           std::max(text_button_width(tr("Play"), std::nullopt),
                                    text_button_width(tr("Pause"), std::nullopt)) +
                           text_button_width("▶", std::nullopt) + 2.0f * ITEM_SPACING;
    const float gaps = 12.0f + 2.0f * ITEM_SPACING + 2.0f * ITEM_SPACING;
    const float settings = 2.0f * ITEM_SPACING + 8.0f + text_width(tr_fmt("{} fps", anim.fps)) +
                           ITEM_SPACING + 80.0f + ITEM_SPACING + text_width(tr("Onion skin")) +
                           ITEM_SPACING + 60.0f + ITEM_SPACING +
                           text_width(tr("Background layer")) + ITEM_SPACING + 34.0f;
    const float others = playback + gaps + settings;
    const float text_buttons = text_button_width(tr(FRAME_BUTTONS[0].label), std::nullopt) +
                               text_button_width(tr(FRAME_BUTTONS[1].label), std::nullopt);
    const float icon_buttons = 2.0f * ICON_BUTTON_WIDTH;
    const float cells =
        std::max(float(range.frames()) * (CELL_SIDE + CELL_SPACING) - CELL_SPACING, CELL_SIDE);
    const float strip = std::min(cells, std::max(112.0f, bar_width - 640.0f));
    const float content =
        ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
    const auto strip_room = [&](float buttons) { return content - others - buttons; };
    const bool icons = app.icon_cache && strip_room(text_buttons) < CELL_SIDE;
    const float room = strip_room(icons ? icon_buttons : text_buttons);
    return {std::max(std::min(strip, room), CELL_SIDE), cells, icons};
}

}  // namespace

void flipbook_controls(App& app, double now, float bar_width) {
    const ThemeColors& c = *app.theme_colors;
    ImGui::Dummy(ImVec2(12.0f - ITEM_SPACING, 1.0f));
    if (!app.drawing || !app.drawing->document.anim) return;
    OpenDrawing& d = *app.drawing;
    const Anim anim = *d.document.anim;
    const FrameRange range = frame_range(d.document);
    BarCommand command;

    next_item(28.0f);
    if (hover_tooltip(text_button("◀", std::nullopt, true, false, c), tr("Previous frame"),
                      std::nullopt, c)
            .clicked) {
        command = StepBack{};
    }
    next_item(28.0f);
    if (text_button(d.playing ? tr("Pause") : tr("Play"), std::nullopt, range.frames() > 1, false,
                    c)
            .clicked) {
        command = PlayPause{};
    }
    next_item(28.0f);
    if (hover_tooltip(text_button("▶", std::nullopt, true, false, c), tr("Next frame"),
                      std::nullopt, c)
            .clicked) {
        command = StepForward{};
    }

    const BarFit fit = fit_bar(app, range, bar_width);
    next_item(CELL_SIDE, ITEM_SPACING * 2.0f);
    ImGui::SetNextWindowContentSize(ImVec2(fit.cells_width, CELL_SIDE));
    if (ImGui::BeginChild("##frame-strip", ImVec2(fit.strip_width, CELL_SIDE), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_HorizontalScrollbar |
                              ImGuiWindowFlags_NoBackground)) {
        frame_strip(range, shown_frame(d, now).first, d.playing, c, command);
    }
    ImGui::EndChild();

    for (const FrameButton& b : FRAME_BUTTONS) {
        if (fit.icon_buttons) {
            next_item(26.0f);
            if (hover_tooltip(icon_button(*app.icon_cache, b.icon, false, true, c), tr(b.label),
                              std::nullopt, c)
                    .clicked) {
                command = AddFrame{b.action};
            }
        } else {
            next_item(28.0f);
            if (text_button(tr(b.label), std::nullopt, true, false, c).clicked) {
                command = AddFrame{b.action};
            }
        }
    }

    float fps = float(anim.fps);
    float onion = float(anim.onion);
    bool background = anim.background;
    bar_text(tr_fmt("{} fps", anim.fps), c, ITEM_SPACING * 2.0f + 8.0f);  // the settings apart
    next_item(20.0f);
    bool changed = slider(fps, FPS_MIN, FPS_MAX, 80.0f, c).changed;
    bar_text(tr("Onion skin"), c);
    next_item(20.0f);
    changed |= slider(onion, 0.0f, ONION_MAX, 60.0f, c).changed;
    hover_tooltip(bar_text(tr("Background layer"), c),
                  tr("The bottom layer stays under every frame."), std::nullopt, c);
    next_item(20.0f);
    changed |= toggle_switch(background, c).changed;

    if (changed) {
        set_flipbook_settings(app, fps, onion, background);  // the buttons' command is dropped
        return;
    }
    run_command(app, command, now);
}

void flipbook_bar(App& app, platform::WindowShell& shell) {
    const ThemeColors& c = *app.theme_colors;
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    // The bar's top pixel row (ImGui's AddLine adds its own half pixel, which would smear the
    // line over two rows).
    ImGui::GetWindowDrawList()->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + 1.0f),
                                              straight_u32(c.divider));
    flipbook_controls(app, shell.time(), size.x);
    if (app.drawing && app.drawing->playing) {
        const auto& anim = app.drawing->document.anim;
        ui_repaint_request().ask(playback_repaint_delay(anim ? anim->fps : DEFAULT_FPS));
    }
}

}  // namespace ivelorn
