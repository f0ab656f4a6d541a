/*
 * Places controls by moving ImGui's cursor, starting a new row when the next one would pass the
 * limit.
 */
#include "ui/flow_row.h"

#include <imgui.h>

namespace ivelorn {

FlowRow::FlowRow(float row_height, float gap, float limit, float row_gap)
    : row_height_(row_height),
      gap_(gap),
      limit_(limit),
      row_gap_(row_gap),
      left_(ImGui::GetCursorPosX()),
      top_(ImGui::GetCursorPosY()) {}

bool FlowRow::fits(float width) const {
    // An empty row accepts any width, so a control wider than the limit still gets placed after a
    // single wrap.
    return empty_ || right_ + gap_ + width <= left_ + limit_;
}

void FlowRow::wrap() {
    if (empty_) return;
    top_ += row_height_ + row_gap_;
    empty_ = true;
}

void FlowRow::next(float width, float height) {
    if (!fits(width)) wrap();
    const float x = empty_ ? left_ : right_ + gap_;
    ImGui::SetCursorPos(ImVec2(x, top_ + (row_height_ - height) / 2.0f));
    right_ = x + width;
    empty_ = false;
}

}  // namespace ivelorn
