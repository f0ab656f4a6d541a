// The toolkit's number field, made to take typing after a single click. Dragging sideways changes
// the value; a click released without a drag turns the field into a text field with the value
// selected, as a double click or Tab do, so that typing replaces it. Enter or a click elsewhere
// ends the typing; Escape puts the value back.
#pragma once

#include <cstdint>

namespace ivelorn {

// A field `width` points wide for a value within min..max (typed values are clamped too), shown
// with `format` (a printf format of one unsigned number, "%u px"); a drag moves the value by
// `speed` per point. `id` is the toolkit's label ("##width"). True in a frame the value changed.
bool drag_field(const char* id, uint32_t& value, float speed, uint32_t min, uint32_t max,
                float width, const char* format);

}  // namespace ivelorn
