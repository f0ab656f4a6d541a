// The interface's icons: 71 small vector drawings on a 20 x 20 unit grid (origin top left), each a
// stroke path and a fill path in SVG path-data syntax. They are drawn as white masks and tinted
// when painted (icons.h), so one drawing serves every colour scheme, state and display scale.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ivelorn {

enum class Icon : uint8_t {
    Move,
    Select,
    Hand,
    Crop,
    Text,
    Pen,
    Rect,
    Ellipse,
    Line,
    Arrow,
    Badge,
    Mosaic,
    Eyedropper,
    Undo,
    Redo,
    Open,
    Save,
    Export,
    Copy,
    Paste,
    Batch,
    Keyboard,
    ZoomIn,
    ZoomOut,
    Fit,
    Actual,
    NewLayer,
    Duplicate,
    Trash,
    Up,
    Down,
    Merge,
    Eye,
    EyeOff,
    Folder,
    Group,
    ChevRight,
    ChevDown,
    Panel,
    Check,
    Close,
    Warning,
    Anchor,
    Image,
    Search,
    Info,
    Highlighter,
    Eraser,
    Blur,
    AlignLeft,
    AlignCenter,
    AlignRight,
    Plus,
    Minus,
    Lock,
    Opacity,
    StrokeWidth,
    Fill,
    TextSize,
    OutlineText,
    TextBox,
    Layers,
    More,
    BlendMode,
    Rotate,
    Resize,
    Flip,
    Reset,
    Shapes,
    Link,
    Frame,
};
inline constexpr int ICON_COUNT = 71;

struct IconPaths {
    std::string_view name;    // the icon's text form, used in texture names
    std::string_view stroke;  // stroked with round caps and joins; "" for none
    std::string_view fill;    // filled; "" for none
};

// Indexed by Icon.
extern const std::array<IconPaths, ICON_COUNT> icon_paths;

inline const IconPaths& icon_data(Icon icon) {
    return icon_paths[static_cast<size_t>(icon)];
}

}  // namespace ivelorn
