/*
 * Finds text that is cut or missing by reading ImGui's draw data and window state once widgets
 * have drawn. Glyph quads are recognised by their atlas texture coordinates: find_text_overruns
 * maps them back to characters and gathers the cut ones per draw command, while
 * find_missing_glyphs compares them with each font's fallback glyph. find_window_overruns works
 * from window extents instead, since glyphs ImGui skipped leave no vertices. Widgets that cut text
 * themselves call report_cut_text, which fills one shared list tagged with the frame number;
 * cut_texts_of_this_frame reads it back within that frame.
 */
#include "ui/text_overruns.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace ivelorn {
namespace {

// Anti-aliased edges and side bearings may stick out this far without cutting anything.
constexpr float TOLERANCE = 1.0f;

// Texture coordinates as whole atlas pixels.
uint64_t texel_key(ImVec2 uv, const ImFontAtlas& atlas) {
    // Rounding lets coordinates with small float differences meet at one key: u = 0.25 in an atlas
    // 512 wide gives 128.
    const auto x = uint32_t(std::lround(uv.x * float(atlas.TexWidth)));
    const auto y = uint32_t(std::lround(uv.y * float(atlas.TexHeight)));
    // x fills the high 32 bits and y the low ones, so different texels cannot share a key.
    return uint64_t(x) << 32 | y;
}

bool within(ImVec2 uv, const ImVec4& r) {
    return uv.x >= r.x && uv.x <= r.z && uv.y >= r.y && uv.y <= r.w;
}

// The atlas rectangle (in texture coordinates) of one of its custom rectangles, empty if none.
ImVec4 custom_rect_uv(const ImFontAtlas& atlas, int index) {
    // An inverted rectangle: no coordinate is both at least 2 and at most -1, so within() is false
    // for every point.
    if (index < 0 || index >= atlas.CustomRects.Size) return ImVec4(2, 2, -1, -1);
    const ImFontAtlasCustomRect& r = atlas.CustomRects[index];
    return ImVec4(float(r.X) * atlas.TexUvScale.x, float(r.Y) * atlas.TexUvScale.y,
                  float(r.X + r.Width) * atlas.TexUvScale.x,
                  float(r.Y + r.Height) * atlas.TexUvScale.y);
}

void append_utf8(std::string& out, unsigned int c) {
    // Room for the longest UTF-8 sequence, four bytes, and its terminator.
    char buf[5] = {};
    ImTextCharToUtf8(buf, c);
    out += buf;
}

}  // namespace

std::vector<TextOverrun> find_text_overruns(std::span<const ImDrawList* const> lists,
                                            const ImFontAtlas& atlas, ImVec2 display) {
    // Which glyph each top-left texel starts, and its width in texels (to find glyphs the
    // toolkit cut at a clip edge: it trims their quads when it clips on the CPU).
    struct Glyph {
        unsigned int codepoint;
        float width;
    };
    std::unordered_map<uint64_t, Glyph> glyph_at;
    for (const ImFont* font : atlas.Fonts) {
        for (const ImFontGlyph& g : font->Glyphs) {
            // emplace keeps the first glyph seen at a texel; a later one starting at the same
            // place is ignored.
            glyph_at.emplace(texel_key(ImVec2(g.U0, g.V0), atlas),
                             Glyph{g.Codepoint, (g.U1 - g.U0) * float(atlas.TexWidth)});
        }
    }
    const ImVec2 white = atlas.TexUvWhitePixel;
    const ImVec4 lines = custom_rect_uv(atlas, atlas.PackIdLines);
    const ImVec4 cursors = custom_rect_uv(atlas, atlas.PackIdMouseCursors);
    // Solid fills sample the white pixel, while textured lines and software mouse cursors sample
    // their own atlas rectangles; what is left in this texture counts as a glyph.
    const auto is_glyph_vertex = [&](const ImDrawVert& v) {
        return !(v.uv.x == white.x && v.uv.y == white.y) && !within(v.uv, lines) &&
               !within(v.uv, cursors);
    };

    std::vector<TextOverrun> out;
    std::map<std::pair<const ImDrawList*, size_t>, size_t> index_of;  // (list, command) -> out
    for (const ImDrawList* list : lists) {
        for (int ci = 0; ci < list->CmdBuffer.Size; ++ci) {
            const ImDrawCmd& cmd = list->CmdBuffer[ci];
            // Callback commands carry no triangles to read, and another texture means an image
            // rather than text.
            if (cmd.UserCallback || cmd.TextureId != atlas.TexID) continue;
            const ImVec4 clip = cmd.ClipRect;
            // Only x is tested against the clip rectangle, but both axes against the screen. With
            // clip.x = 100, a vertex at 99.5 is within tolerance and one at 98.5 is cut.
            const auto cut = [&](const ImDrawVert& v) {
                return v.pos.x < clip.x - TOLERANCE || v.pos.x > clip.z + TOLERANCE ||
                       v.pos.x < -TOLERANCE || v.pos.x > display.x + TOLERANCE ||
                       v.pos.y < -TOLERANCE || v.pos.y > display.y + TOLERANCE;
            };
            // Both triangles of a quad yield the same corner index, so the second is skipped and
            // its character is not added twice.
            std::vector<unsigned int> seen;  // the quads already taken, by first vertex
            for (unsigned int i = cmd.IdxOffset; i + 2 < cmd.IdxOffset + cmd.ElemCount; i += 3) {
                const unsigned int idx[3] = {cmd.VtxOffset + list->IdxBuffer[int(i)],
                                             cmd.VtxOffset + list->IdxBuffer[int(i + 1)],
                                             cmd.VtxOffset + list->IdxBuffer[int(i + 2)]};
                const ImDrawVert* v[3] = {&list->VtxBuffer[int(idx[0])],
                                          &list->VtxBuffer[int(idx[1])],
                                          &list->VtxBuffer[int(idx[2])]};
                if (!is_glyph_vertex(*v[0]) || !is_glyph_vertex(*v[1]) || !is_glyph_vertex(*v[2])) {
                    continue;
                }
                // A glyph's two triangles share its top-left corner.
                int corner = 0;
                // The top-left corner has the smallest u + v. Each triangle also holds the
                // bottom-right corner, so u_max - u spans the quad's full width whichever triangle
                // is read.
                float u_max = v[0]->uv.x;
                for (int k = 1; k < 3; ++k) {
                    if (v[k]->uv.x + v[k]->uv.y < v[corner]->uv.x + v[corner]->uv.y) corner = k;
                    u_max = std::max(u_max, v[k]->uv.x);
                }
                const auto glyph = glyph_at.find(texel_key(v[corner]->uv, atlas));
                // Half a texel absorbs rounding: of a glyph 8 texels wide, a quad covering 7
                // counts as trimmed and one covering 7.6 does not. This catches glyphs whose
                // trimmed quads now end exactly at the clip edge and so pass the position test.
                const bool trimmed =
                    glyph != glyph_at.end() &&
                    (u_max - v[corner]->uv.x) * float(atlas.TexWidth) < glyph->second.width - 0.5f;
                if (!trimmed && !cut(*v[0]) && !cut(*v[1]) && !cut(*v[2])) continue;
                if (std::find(seen.begin(), seen.end(), idx[corner]) != seen.end()) continue;
                seen.push_back(idx[corner]);
                // The index stored for a new command is out.size() before the push_back below,
                // which is where that entry lands. Later glyphs of the command join the same
                // entry.
                auto [it, fresh] = index_of.try_emplace({list, size_t(ci)}, out.size());
                if (fresh) {
                    // The extent starts inverted, so the first vertex sets both min and max.
                    out.push_back({list->_OwnerName ? list->_OwnerName : "", "",
                                   ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX), clip});
                }
                TextOverrun& o = out[it->second];
                // A cut quad that matches no known glyph still widens the extent but adds no
                // character, so the text may be empty.
                if (glyph != glyph_at.end()) append_utf8(o.text, glyph->second.codepoint);
                for (const ImDrawVert* p : v) {
                    o.min = ImVec2(std::min(o.min.x, p->pos.x), std::min(o.min.y, p->pos.y));
                    o.max = ImVec2(std::max(o.max.x, p->pos.x), std::max(o.max.y, p->pos.y));
                }
            }
        }
    }
    return out;
}

std::vector<TextOverrun> find_missing_glyphs(std::span<const ImDrawList* const> lists,
                                             const ImFontAtlas& atlas) {
    // Compared exactly, without texel_key's rounding, because ImGui copies a glyph's U0 and V0
    // unchanged into the vertices of an untrimmed quad.
    std::vector<ImVec2> stand_ins;  // where each font's stand-in starts in the atlas
    for (const ImFont* font : atlas.Fonts) {
        if (font->FallbackGlyph) {
            stand_ins.emplace_back(font->FallbackGlyph->U0, font->FallbackGlyph->V0);
        }
    }
    const auto is_stand_in = [&](ImVec2 uv) {
        return std::any_of(stand_ins.begin(), stand_ins.end(),
                           [&](ImVec2 s) { return s.x == uv.x && s.y == uv.y; });
    };
    std::vector<TextOverrun> out;
    for (const ImDrawList* list : lists) {
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback || cmd.TextureId != atlas.TexID) continue;
            std::set<unsigned int> taken;  // a quad's corner serves both its triangles
            // Walks single indices, not triangles: a quad indexed 0, 1, 2, 0, 2, 3 meets its
            // corner 0 twice, and the set drops the second meeting.
            for (unsigned int i = cmd.IdxOffset; i < cmd.IdxOffset + cmd.ElemCount; ++i) {
                const unsigned int v = cmd.VtxOffset + list->IdxBuffer[int(i)];
                // A glyph's quad runs clockwise from its top-left corner, the one with the
                // glyph's first texture coordinates, to the opposite corner two vertices on.
                if (v + 2 >= unsigned(list->VtxBuffer.Size)) continue;
                if (!is_stand_in(list->VtxBuffer[int(v)].uv) || !taken.insert(v).second) continue;
                out.push_back({list->_OwnerName ? list->_OwnerName : "", "(missing glyph)",
                               list->VtxBuffer[int(v)].pos, list->VtxBuffer[int(v + 2)].pos,
                               cmd.ClipRect});
            }
        }
    }
    return out;
}

std::vector<TextOverrun> find_window_overruns(ImVec2 display) {
    std::vector<TextOverrun> out;
    // CursorMaxPos grows as widgets are submitted, so the result is complete only after the
    // frame's windows have been filled.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    for (const ImGuiWindow* w : g.Windows) {
        if (!w->Active || w->Hidden) continue;
        const ImVec2 min = w->Pos, max(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
        // A child window may reach past the screen inside its scrolled parent.
        const bool top_level = (w->Flags & ImGuiWindowFlags_ChildWindow) == 0;
        const bool off_screen =
            top_level && (min.x < -TOLERANCE || min.y < -TOLERANCE ||
                          max.x > display.x + TOLERANCE || max.y > display.y + TOLERANCE);
        const bool scrolls_sideways = (w->Flags & ImGuiWindowFlags_HorizontalScrollbar) != 0;
        // A vertical scroll bar may cover the edge of the contents (text under it is cut, and
        // its glyphs show that).
        const float under_scrollbar = w->ScrollbarY ? w->ScrollbarSizes.x : 0.0f;
        // With the clip edge at 300 and a scroll bar 6 wide, contents may reach 307 (one pixel is
        // tolerance); at 308 the window is reported.
        const bool too_wide =
            !scrolls_sideways &&
            w->DC.CursorMaxPos.x > w->InnerClipRect.Max.x + under_scrollbar + TOLERANCE;
        if (!off_screen && !too_wide) continue;
        // Stretches the extent sideways to the contents' end, so it shows how far they overrun;
        // the height stays the window's own.
        const ImVec2 content_max(std::max(max.x, w->DC.CursorMaxPos.x), max.y);
        out.push_back({w->Name, "(contents)", min, content_max,
                       ImVec4(w->InnerClipRect.Min.x, w->InnerClipRect.Min.y,
                              w->InnerClipRect.Max.x, w->InnerClipRect.Max.y)});
    }
    return out;
}

namespace {

struct CutTexts {
    // -1 matches no ImGui frame count, so the first report always starts a new list.
    int frame = -1;
    std::vector<TextOverrun> texts;
};

CutTexts& cut_texts() {
    static CutTexts cut;  // main thread only, like the toolkit
    return cut;
}

}  // namespace

void report_cut_text(std::string_view text, ImVec2 min, ImVec2 max) {
    CutTexts& cut = cut_texts();
    // The first report of a frame replaces the older list; further ones in that frame append to
    // it.
    if (cut.frame != ImGui::GetFrameCount()) cut = {ImGui::GetFrameCount(), {}};
    cut.texts.push_back({"(cut)", std::string(text), min, max, ImVec4(min.x, min.y, max.x, max.y)});
}

std::vector<TextOverrun> cut_texts_of_this_frame() {
    const CutTexts& cut = cut_texts();
    // With no report this frame the stored list is still an older frame's, so the frame check
    // returns an empty one instead.
    return cut.frame == ImGui::GetFrameCount() ? cut.texts : std::vector<TextOverrun>{};
}

// ImGui owns the returned lists, so use the pointers within this frame and do not keep them.
std::vector<const ImDrawList*> frame_draw_lists() {
    std::vector<const ImDrawList*> out;
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    for (const ImGuiWindow* w : g.Windows) {
        if (w->Active && !w->Hidden && w->DrawList) out.push_back(w->DrawList);
    }
    // Goes last because ImGui draws the foreground list over the windows; it is added even when
    // nothing was drawn into it.
    out.push_back(ImGui::GetForegroundDrawList());
    return out;
}

}  // namespace ivelorn
