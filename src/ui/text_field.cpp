/*
 * Edits a std::string through a fixed stack buffer, writing it back only when ImGui reports an
 * edit.
 */
#include "ui/text_field.h"

#include <imgui.h>

#include <array>
#include <cstring>

#include "ui/widgets.h"

namespace ivelorn {

TextFieldResult text_field(std::string_view id, std::string& text, float width, FontFamily family,
                           float size, TextFieldFlags flags) {
    std::array<char, 256> buffer{};
    // The last byte stays zero as the terminator, so a 300-byte text offers its first 255 bytes
    // for editing.
    const size_t n = std::min(text.size(), buffer.size() - 1);
    std::memcpy(buffer.data(), text.data(), n);
    const std::string label = "##" + std::string(id);
    ImGui::PushFont(widget_font(family, size));
    ImGui::SetNextItemWidth(width);
    TextFieldResult r;
    const ImGuiInputTextFlags im_flags =
        flags == TextFieldFlags::SelectAllOnFocus ? ImGuiInputTextFlags_AutoSelectAll : 0;
    r.changed = ImGui::InputText(label.c_str(), buffer.data(), buffer.size(), im_flags);
    // Asks about the last item submitted, so it must directly follow InputText.
    r.focused = ImGui::IsItemActive();
    ImGui::PopFont();
    if (r.changed) text = buffer.data();
    return r;
}

}  // namespace ivelorn
