// The home screen, shown while no drawing is open. Top to bottom:
//   1. the header: the logo, the program's name and the "Open…" button at the right;
//   2. the recovery card while a recovery file exists ("Open it", "Discard");
//   3. "New canvas": the six preset tiles and the custom size row;
//   4. the recent drawings as tiles with their previews, or a hint while there are none; a
//      clicked tile forgets its cached preview, then opens the file.
#include "app/workspace/home_screen.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "app/app.h"
#include "app/document_commands.h"
#include "app/workers.h"
#include "app/workspace/panels.h"
#include "engine/alpha_convert.h"
#include "engine/numeric.h"
#include "engine/resample.h"
#include "files/formats.h"
#include "files/lossy_text.h"
#include "files/open.h"
#include "files/picture_import.h"
#include "files/zip_reader.h"
#include "os/logging.h"
#include "ui/app_icon.h"
#include "ui/drag_field.h"
#include "ui/gl_textures.h"
#include "ui/i18n.h"
#include "ui/icons.h"
#include "ui/soft_shadow.h"
#include "ui/tooltips.h"
#include "ui/widgets.h"

namespace ivelorn {
namespace {

// A preview within the pixel budget takes at most this much, even stored without compression.
constexpr uint64_t PREVIEW_READ_CAP = uint64_t{8} << 20;

constexpr float LOGO_SIDE = 30.0f;
const ImVec2 PRESET_TILE{150.0f, 112.0f};
// The upper 168 x 168 square holds the picture; the 26 left below it hold the name, centred at 168
// + 13 = 181.
const ImVec2 RECENT_TILE{168.0f, 194.0f};
constexpr float RECENT_PICTURE = 150.0f;

// Uses the error-code overload, so that an unreachable path counts as absent instead of throwing
// in the middle of a frame. A folder counts as existing too.
bool file_exists(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(st);
}

ImVec2 add(ImVec2 a, ImVec2 b) {
    return ImVec2(a.x + b.x, a.y + b.y);
}

void text_at(ImDrawList* list, FontFamily family, float size, ImVec2 pos, Color32 colour,
             std::string_view text) {
    // Both ends of the text are passed because a string_view need not end in a zero.
    list->AddText(widget_font(family, size), size, pos, straight_u32(colour), text.data(),
                  text.data() + text.size());
}

// Text centred on a point.
void text_centred(ImDrawList* list, FontFamily family, float size, ImVec2 centre, Color32 colour,
                  std::string_view text) {
    const ImVec2 s = text_size(family, size, text);
    text_at(list, family, size, ImVec2(centre.x - s.x / 2, centre.y - s.y / 2), colour, text);
}

// A line of text at the layout cursor.
void text_line(std::string_view text, FontFamily family, float size, Color32 colour) {
    // Reserving the text's size moves the layout on; the text is then drawn over the reserved
    // place.
    const Interaction r = reserve("home_text", text_size(family, size, text), Sense::Hover);
    text_at(ImGui::GetWindowDrawList(), family, size, r.min, colour, text);
}

void space(float height) {
    ImGui::Dummy(ImVec2(0.0f, height));
}

// The channels of a and b mixed 95 : 5, each rounded half up.
Color32 hover_mix(Color32 a, Color32 b) {
    // For 200 over 40 this is 190 + 2 + 0.5 = 192.5, floored to 192.
    auto mix = [](uint8_t x, uint8_t y) {
        return uint8_t(
            std::clamp(std::floor(0.95f * float(x) + 0.05f * float(y) + 0.5f), 0.0f, 255.0f));
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

void draw_texture(ImDrawList* list, uint64_t id, ImVec2 min, ImVec2 max) {
    // The texture must hold premultiplied pixels, as those from logo_texture and
    // start_recent_thumbnail do. The reset afterwards is needed because later shapes in the same
    // list expect the usual blending.
    list->AddCallback(premultiplied_blend, nullptr);
    list->AddImage(imgui_texture(id), min, max);
    list->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

OwnedTexture logo_texture() {
    // Rendered in framebuffer pixels, not layout units: 30 at a display scale of 2 gives a 60
    // pixel icon.
    const float px = std::round(LOGO_SIDE * ImGui::GetIO().DisplayFramebufferScale.x);
    RgbaImage icon = render_app_icon(sat_cast<uint32_t>(px));
    premultiply_pixels(icon.pixels.data(), icon.pixels.size() / 4);
    return OwnedTexture(gl_texture_service(), "ivelorn-logo", icon);
}

void home_header(App& app, const ThemeColors& c) {
    std::optional<OwnedTexture>& logo = home_screen(app).logo_texture;
    // Made on the first frame and kept in the home screen's state, so the icon is not rendered and
    // uploaded again each frame.
    if (!logo) logo = logo_texture();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    draw_texture(list, logo->id(), top, add(top, ImVec2(LOGO_SIDE, LOGO_SIDE)));
    const ImVec2 name = text_size(FontFamily::SansSemibold, 22.0f, "Ivelorn");
    text_at(list, FontFamily::SansSemibold, 22.0f,
            ImVec2(top.x + 38.0f, top.y + (LOGO_SIDE - name.y) / 2), c.text_primary, "Ivelorn");

    // "Open…" at the right edge, centred on the row.
    const std::string_view label = tr("Open…");
    const ImVec2 text = text_size(FontFamily::SansMedium, 13.0f, label);
    // The 44 beside the text are 10 of padding, the 16 wide icon, a gap of 6 and 12 at the right;
    // the text therefore starts at 32.
    const ImVec2 size(text.x + 44.0f, 26.0f);
    ImGui::SetCursorScreenPos(ImVec2(top.x + width - size.x, top.y + (LOGO_SIDE - size.y) / 2));
    const Interaction r = reserve("home_open", size, Sense::Click);
    list->AddRectFilled(
        r.min, r.max,
        straight_u32(r.hovered ? hover_mix(c.button_bg, c.text_primary) : c.button_bg), 6.0f);
    list->AddRect(r.min, r.max, straight_u32(c.border), 6.0f, 0, 0.5f);
    const float cy = (r.min.y + r.max.y) / 2;
    paint_icon(*app.icon_cache, list, Icon::Open, ImVec2(r.min.x + 10, cy - 8),
               ImVec2(r.min.x + 26, cy + 8), c.text_primary);
    text_at(list, FontFamily::SansMedium, 13.0f, ImVec2(r.min.x + 32, cy - text.y / 2),
            c.text_primary, label);
    // The button was placed by absolute position, so the cursor returns to the start and one item
    // claims the whole row. Without it the next part would be laid out from wherever the button
    // ended.
    ImGui::SetCursorScreenPos(top);
    ImGui::Dummy(ImVec2(width, LOGO_SIDE));
    if (r.clicked) open_dialog(app);
}

void recovery_banner(App& app, const ThemeColors& c) {
    const std::string_view text = tr("A drawing wasn't saved last time. It was kept for you.");
    const ImVec2 size = text_size(FontFamily::Proportional, 13.0f, text);
    const float row = 28.0f;
    const float y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(y + (row - size.y) / 2);
    text_line(text, FontFamily::Proportional, 13.0f, c.text_primary);
    ImGui::SameLine(0.0f, 12.0f);
    // Takes back the offset that centred the text, so that the button starts at the top of the
    // row. The same is needed after each SameLine.
    ImGui::SetCursorPosY(y);
    const bool open = text_button(tr("Open it"), std::nullopt, true, true, c).clicked;
    ImGui::SameLine(0.0f, 8.0f);
    ImGui::SetCursorPosY(y);
    const bool discard = text_button(tr("Discard"), std::nullopt, true, false, c).clicked;
    // The clicks are acted on only after both buttons are laid out, so the row is complete in the
    // frame of the click.
    if (open) open_recovery(app);
    if (discard) delete_recovery_file(app);
}

// The floating frame around the banner, drawn under it once its size is known.
void recovery_card(App& app, const ThemeColors& c) {
    constexpr float MARGIN = 14.0f;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // Channel 0 is merged beneath channel 1 whatever the order of drawing, so the frame can be
    // drawn last and still lie under the text. The split has to reach ChannelsMerge on every path.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(add(top, ImVec2(MARGIN, MARGIN)));
    ImGui::BeginGroup();
    recovery_banner(app, c);
    ImGui::EndGroup();
    // EndGroup makes the group the last item, so its size must be read before anything else is
    // laid out. A 28 high row gives a card of 28 + 2 * 14 = 56.
    const float height = ImGui::GetItemRectSize().y + 2.0f * MARGIN;
    list->ChannelsSetCurrent(0);
    const ImVec2 bottom = add(top, ImVec2(width, height));
    draw_shadow_around(list, top, bottom, 10.0f, c.elevation_popup.shadow);
    list->AddRectFilled(top, bottom, straight_u32(c.window_bg), 10.0f);
    if (c.elevation_popup.outline_width > 0.0f) {
        list->AddRect(top, bottom, straight_u32(c.elevation_popup.outline), 10.0f, 0,
                      c.elevation_popup.outline_width);
    }
    list->ChannelsMerge();
    ImGui::SetCursorScreenPos(top);
    ImGui::Dummy(ImVec2(width, height));
}

// A row of same-sized items that wraps to new lines; `gap` apart both ways.
struct WrapRow {
    float gap;
    // Taken once, when the row is made, so a WrapRow has to be created at the left edge and in the
    // window that will hold its items.
    float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    bool first = true;
    // Call it right before each item. With 624 available, 150 wide items and a gap of 12, the
    // fourth would run from 486 to 636, so it starts a new line.
    void next(float width) {
        if (!first) {
            ImGui::SameLine(0.0f, gap);
            if (ImGui::GetCursorScreenPos().x + width > right) {
                // NewLine takes back the SameLine above. The vertical gap is added by hand because
                // home_screen sets the vertical item spacing to zero.
                ImGui::NewLine();
                space(gap);
            }
        }
        first = false;
    }
};

void preset_tiles(App& app, const ThemeColors& c) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    WrapRow row{12.0f};
    // The choice is kept as a copy and used after the loop, so that every tile is still drawn in
    // the frame of the click.
    std::optional<CanvasPreset> chosen;
    for (const CanvasPreset& p : CANVAS_PRESETS) {
        row.next(PRESET_TILE.x);
        const Interaction r = reserve("preset_tile", PRESET_TILE, Sense::Click);
        list->AddRectFilled(r.min, r.max, straight_u32(r.hovered ? c.row_hover_wash : c.card_bg_2),
                            10.0f);
        list->AddRect(r.min, r.max, straight_u32(c.divider), 10.0f, 0, 0.5f);
        const float cx = (r.min.x + r.max.x) / 2;
        const auto [tw, th] = preset_thumbnail_size(p.width, p.height);
        // The sheet is centred 38 below the tile's top. Its longer side is 46, so it stays between
        // 15 and 61 and clear of the name.
        const ImVec2 t0(cx - tw / 2, r.min.y + 38.0f - th / 2);
        list->AddRectFilled(t0, add(t0, ImVec2(tw, th)), IM_COL32_WHITE, 2.0f);
        list->AddRect(t0, add(t0, ImVec2(tw, th)), straight_u32(c.border), 2.0f, 0, 1.0f);
        // A name wider than the tile is cut with "…" and shows in full in its tooltip.
        const std::string name =
            fit_with_ellipsis(FontFamily::SansMedium, 12.5f, tr(p.name), PRESET_TILE.x - 12.0f);
        text_centred(list, FontFamily::SansMedium, 12.5f, ImVec2(cx, r.max.y - 30.0f),
                     c.text_primary, name);
        if (name != tr(p.name)) hover_tooltip(r, tr(p.name), std::nullopt, c);
        text_centred(list, FontFamily::Proportional, 11.0f, ImVec2(cx, r.max.y - 13.0f),
                     c.text_secondary, fmt::format("{} × {}", p.width, p.height));
        if (r.clicked) chosen = p;
    }
    if (chosen) new_document(app, chosen->width, chosen->height);
}

void size_field(const char* id, uint32_t& value) {
    drag_field(id, value, 4.0f, CUSTOM_SIDE_MIN, CUSTOM_SIDE_MAX, 90.0f, "%u px");
}

void custom_size_row(App& app, const ThemeColors& c) {
    const float y = ImGui::GetCursorPosY();
    // Centres an item of height h in a 28 high row: a height of 16 starts 6 below y. It is called
    // anew before each item, as their heights differ.
    const auto centred = [y](float h) { ImGui::SetCursorPosY(y + (28.0f - h) / 2); };
    centred(text_size(FontFamily::Proportional, 13.0f, "C").y);
    text_line(tr("Custom"), FontFamily::Proportional, 13.0f, c.text_secondary);
    ImGui::SameLine(0.0f, 10.0f);
    centred(ImGui::GetFrameHeight());
    // A reference into the home screen's state: the fields edit it in place, so the size lasts
    // between frames and Create uses what the fields show.
    std::array<uint32_t, 2>& size = home_screen(app).custom_canvas_size;
    size_field("##custom-width", size[0]);
    ImGui::SameLine(0.0f, 8.0f);
    centred(text_size(FontFamily::Proportional, 13.0f, "×").y);
    text_line("×", FontFamily::Proportional, 13.0f, c.text_secondary);
    ImGui::SameLine(0.0f, 8.0f);
    centred(ImGui::GetFrameHeight());
    size_field("##custom-height", size[1]);
    ImGui::SameLine(0.0f, 12.0f);
    ImGui::SetCursorPosY(y);
    if (text_button(tr("Create"), std::nullopt, true, true, c).clicked) {
        new_document(app, size[0], size[1]);
    }
}

// One recent tile; true when it was clicked.
bool recent_tile(App& app, const std::filesystem::path& path, const ThemeColors& c,
                 const platform::Waker& waker) {
    auto& cache = home_screen(app).thumbnail_cache;
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    auto it = cache.find(path);
    // The first time a tile is laid out starts its preview; later frames find the entry. A failed
    // load keeps its entry too, so an unreadable file is not tried again each frame.
    if (it == cache.end()) {
        // Asked for in framebuffer pixels, so 150 at a display scale of 2 reads a preview of up to
        // 300. The waker is captured by copy because the reading thread may outlast this frame.
        const uint32_t side = sat_cast<uint32_t>(std::round(RECENT_PICTURE * scale));
        it = cache.emplace(path, start_recent_thumbnail(path, side, [waker] { waker.wake(); }))
                 .first;
    }
    ImDrawList* list = ImGui::GetWindowDrawList();
    const Interaction r = reserve("recent_tile", RECENT_TILE, Sense::Click);
    const ImVec2 square_max = add(r.min, ImVec2(RECENT_TILE.x, RECENT_TILE.x));
    list->AddRectFilled(r.min, square_max, straight_u32(r.hovered ? c.row_hover_wash : c.card_bg_2),
                        10.0f);
    const OwnedTexture& tex = it->second.texture;
    // Until poll_recent_thumbnail has set a texture the square stays plain; the size checks also
    // keep the divisions below from dividing by zero.
    if (tex.id() != 0 && tex.width() > 0 && tex.height() > 0) {
        // The smaller ratio fits both sides: 300 x 200 gets 0.5 and is drawn 150 x 100. The ratio
        // may exceed 1, so a small preview is enlarged.
        const float s =
            std::min(RECENT_PICTURE / float(tex.width()), RECENT_PICTURE / float(tex.height()));
        const ImVec2 size(float(tex.width()) * s, float(tex.height()) * s);
        // On whole pixels, so that a fitted preview's pixels are the screen's.
        const auto on_pixel = [scale](float v) { return std::round(v * scale) / scale; };
        const ImVec2 p0(on_pixel(r.min.x + (RECENT_TILE.x - size.x) / 2),
                        on_pixel(r.min.y + (RECENT_TILE.x - size.y) / 2));
        draw_texture(list, tex.id(), p0, add(p0, size));
    }
    const std::string stem = recent_stem(path);
    const float h = text_size(FontFamily::Proportional, 12.0f, stem).y;
    // The name is not shortened to fit, so the clip cuts it off at the tile's edge; the tooltip
    // has the whole path.
    list->PushClipRect(r.min, r.max, true);
    text_at(list, FontFamily::Proportional, 12.0f, ImVec2(r.min.x + 4.0f, r.min.y + 181.0f - h / 2),
            c.text_primary, stem);
    list->PopClipRect();
    hover_tooltip(r, utf8_lossy(path.string()), std::nullopt, c);
    return r.clicked;
}

void recent_part(App& app, const ThemeColors& c, const platform::Waker& waker) {
    // The files are looked up again each frame, so a tile disappears soon after its file does.
    const std::vector<std::filesystem::path> recent = existing_recent_files(app.settings.recent);
    if (recent.empty()) {
        text_line(tr("Drawings you save appear here."), FontFamily::Proportional, 13.0f,
                  c.text_tertiary);
        return;
    }
    text_line(tr("Recent"), FontFamily::SansSemibold, 15.0f, c.text_primary);
    space(8.0f);
    // Every entry, shown or not: a file gone since its preview was asked for still ends loading.
    for (auto& entry : home_screen(app).thumbnail_cache)
        poll_recent_thumbnail(entry.second, gl_texture_service());
    std::optional<std::filesystem::path> clicked;
    // The tiles sit in a child window that takes the rest of the height, so they scroll while the
    // parts above stay in place.
    if (ImGui::BeginChild("##recent", ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_NoBackground)) {
        WrapRow row{14.0f};
        for (const std::filesystem::path& path : recent) {
            row.next(RECENT_TILE.x);
            // The path on the id stack gives each tile ids that do not depend on its place in the
            // list.
            ImGui::PushID(path.c_str());
            if (recent_tile(app, path, c, waker)) clicked = path;
            ImGui::PopID();
        }
    }
    // ImGui requires EndChild even when BeginChild returned false.
    ImGui::EndChild();
    // Erased only here, after the loop, because recent_tile works with references into the cache.
    // `clicked` is a copy, so it outlives the erased entry.
    if (clicked) {
        home_screen(app).thumbnail_cache.erase(*clicked);  // the next visit shows a fresh preview
        open_file(app, *clicked);
    }
}

}  // namespace

// Runs on the thread made by start_recent_thumbnail, so it touches no UI state. The inner lambda
// turns each way of failing into one Result, which is logged in one place; a path refused by
// is_native_path gives no preview and no log line.
std::optional<RgbaImage> read_recent_preview(const std::filesystem::path& path) {
    if (!is_native_path(path)) return std::nullopt;
    Result<RgbaImage> picture = [&]() -> Result<RgbaImage> {
        Result<ZipReader> zip = ZipReader::open_file(path);
        if (!zip) return zip.error();
        const Result<uint64_t> entry = zip->find("preview.png");
        if (!entry) return entry.error();
        const Result<std::vector<uint8_t>> bytes = zip->read(*entry, PREVIEW_READ_CAP);
        if (!bytes) return bytes.error();
        // The limit is in bytes, at four for each RGBA pixel.
        return load_image_bytes(*bytes, PREVIEW_PIXEL_BUDGET * 4);
    }();
    if (!picture) {
        os::log_target("ivelorn::gui")
            .warn("no preview for {}: {}", path.string(), picture.error().text());
        return std::nullopt;
    }
    return std::move(*picture);
}

RgbaImage fit_recent_preview(RgbaImage picture, uint32_t side) {
    const uint32_t longest = std::max(picture.width, picture.height);
    // Pictures are only ever made smaller; a side of 0 leaves them as they are.
    if (side == 0 || longest <= side) return picture;
    const double s = double(side) / double(longest);
    const auto fitted = [s](uint32_t v) {
        // 1024 x 768 for a side of 300 becomes 300 x 225. The floor of 1 matters for thin
        // pictures: 3000 x 2 would otherwise round to a height of 0.
        return std::max<uint32_t>(1, sat_cast<uint32_t>(std::round(double(v) * s)));
    };
    return resample_rgba(picture, fitted(picture.width), fitted(picture.height),
                         ResampleFilter::Triangle);
}

RecentThumbnail start_recent_thumbnail(const std::filesystem::path& path, uint32_t side,
                                       std::function<void()> wake) {
    auto [sender, receiver] = make_channel<RecentThumbnail::Picture>();
    // The closure owns copies of all it needs, because the thread is detached and may outlive both
    // the tile and the call that started it.
    auto read = [path, side, wake = std::move(wake), sender = std::move(sender)]() mutable {
        try {
            std::optional<RgbaImage> picture = read_recent_preview(path);
            if (picture) {
                // Premultiplied before it is resized, so that the hidden colour of transparent
                // pixels does not bleed into the edges.
                premultiply_pixels(picture->pixels.data(), picture->pixels.size() / 4);
                picture = fit_recent_preview(std::move(*picture), side);
            }
            sender.send(std::move(picture));
        } catch (...) {
            // The dropped sender tells the tile that no picture comes.
        }
        // The sender must go before the wake-up. Otherwise, after a failure, the woken frame could
        // find the channel still open and empty, and no further wake-up would follow.
        sender = {};
        if (wake) wake();
    };
    RecentThumbnail thumbnail;
    try {
        // std::thread throws when no thread can be started. `loading` is then never set, so the
        // entry counts as finished, without a picture.
        std::thread(std::move(read)).detach();
        thumbnail.loading = std::move(receiver);
    } catch (...) {
        // No thread: the tile shows no preview.
    }
    return thumbnail;
}

// Returns true while the picture is still awaited. The texture is made here and not on the reading
// thread, so this has to be called where the texture service may be used.
bool poll_recent_thumbnail(RecentThumbnail& thumbnail,
                           const std::shared_ptr<TextureService>& textures) {
    if (!thumbnail.loading) return false;
    Received<RecentThumbnail::Picture> r = thumbnail.loading->try_recv();
    if (r.status == RecvStatus::Empty) return true;
    // Any status but Empty ends the wait, a closed channel included, so later calls return at
    // once.
    thumbnail.loading.reset();
    // Two checks: whether a message came at all, and whether it holds a picture. A thread that
    // threw sends none, and a file without a preview sends an empty one.
    if (r.message && *r.message) thumbnail.texture = OwnedTexture(textures, "preview", **r.message);
    return false;
}

HomeScreen& home_screen(App& app) {
    return *app.home;
}

const HomeScreen& home_screen(const App& app) {
    return *app.home;
}

bool recent_previews_loading(const App& app) {
    // With a drawing open recent_part does not poll, so an unfinished entry would otherwise report
    // loading for as long as the drawing stays open.
    if (app.drawing) return false;
    const auto& cache = home_screen(app).thumbnail_cache;
    return std::any_of(cache.begin(), cache.end(),
                       [](const auto& entry) { return entry.second.loading.has_value(); });
}

std::string recent_stem(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const size_t dot = name.rfind('.');
    // Only the last extension goes: "a.b.png" gives "a.b". A name whose only dot comes first, such
    // as ".png", is kept whole.
    return utf8_lossy(dot == std::string::npos || dot == 0 ? name : name.substr(0, dot));
}

std::vector<std::filesystem::path> existing_recent_files(
    const std::vector<std::filesystem::path>& recent) {
    std::vector<std::filesystem::path> out;
    for (const std::filesystem::path& p : recent) {
        // Keeps the order and leaves the given list alone, so a file on an unplugged drive
        // reappears once it can be reached.
        if (file_exists(p)) out.push_back(p);
    }
    return out;
}

std::array<float, 2> preset_thumbnail_size(uint32_t width, uint32_t height) {
    // 1920 x 1080 becomes 46 x 25.9. The 1u keeps an empty size from dividing by zero.
    const float s = 46.0f / float(std::max({width, height, 1u}));
    return {float(width) * s, float(height) * s};
}

void open_recovery(App& app) {
    // Starts as an error so that it can be declared outside the try; a thrown exception becomes an
    // ordinary failure below, and the app is left as it was.
    Result<Document> doc = Error{};
    try {
        doc = open_document(recovery_path());
    } catch (...) {
        doc = Error{current_exception_text(), {}};
    }
    if (!doc) {
        // The card shows nothing; the log says why.
        os::log_target("ivelorn::gui")
            .warn("Couldn't open {}: {}", recovery_path().string(), doc.error().text());
        return;
    }
    OpenDrawing d = open_drawing_new(std::move(*doc), std::nullopt);
    // Marked before the move, since `d` is handed over in the next line. The recovered drawing
    // thus starts out with unsaved changes.
    mark_modified(d);
    replace_drawing(app, std::move(d));
}

void home_screen(App& app, platform::WindowShell& shell) {
    const ThemeColors& c = *app.theme_colors;
    // Has to come before home_header, which paints its icon through this cache.
    if (!app.icon_cache) app.icon_cache = std::make_unique<IconCache>(gl_texture_service());
    // No vertical spacing between items, so the space() calls alone set the gaps between the
    // parts. The matching pop is at the end, so an early return in between would leave the style
    // pushed.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 0.0f));
    home_header(app, c);
    space(20.0f);
    // Checked in each frame, so the card goes away as soon as the recovery file does.
    if (file_exists(recovery_path())) {
        recovery_card(app, c);
        space(16.0f);
    }
    text_line(tr("New canvas"), FontFamily::SansSemibold, 15.0f, c.text_primary);
    space(8.0f);
    preset_tiles(app, c);
    space(10.0f);
    custom_size_row(app, c);
    space(26.0f);
    // Stays last, because its child window takes all the height that is left.
    recent_part(app, c, shell.waker());
    ImGui::PopStyleVar();
}

}  // namespace ivelorn
