// Controls laid out left to right on rows of one height, each centred on its row; a control that
// would reach past the row's limit starts a new row below. The floating bars use it so that a
// long translation or a narrow window makes the bar taller instead of wider than the window.
#pragma once

namespace ivelorn {

class FlowRow {
  public:
    // Rows `row_height` high, controls `gap` apart, from the layout cursor at most `limit`
    // wide, rows `row_gap` apart.
    FlowRow(float row_height, float gap, float limit, float row_gap);

    // The widest a row may be.
    float limit() const { return limit_; }
    // Whether a control `width` wide still fits on the current row.
    bool fits(float width) const;
    // Starts a new row unless the current one is empty.
    void wrap();
    // Moves the layout cursor to where the next control, `width` x `height`, goes.
    void next(float width, float height);

  private:
    float row_height_, gap_, limit_, row_gap_;
    float left_, top_;  // the current row's start, window-local
    float right_ = 0;   // where its last control ends
    bool empty_ = true;
};

}  // namespace ivelorn
