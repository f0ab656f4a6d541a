// Windows that size themselves to their contents (the bars, popup sheets, dialogs and tooltips)
// take the size of what they laid out in the frame before. When their contents change without
// input (a switch of language, a label that changes by itself), they would keep the old size,
// cutting or padding the new contents, until input brings another frame: the frame that changed
// the contents asks for that frame itself.
#pragma once

namespace ivelorn {

// Whether a window that sizes itself to its contents laid out contents of another size in the
// frame being built than in the frame before: the next frame gives it its new size and must come
// without waiting for input. Call at the end of the frame, once every window has ended.
bool windows_still_sizing();

}  // namespace ivelorn
