// The icon export of "--make-icons DIR", run before the settings and without a display:
//   1. create DIR with its missing parents (an existing folder is fine),
//   2. write icon_16.png ... icon_1024.png (sizes 16, 32, 48, 64, 128, 256, 512, 1024; 48 is
//      the size most panels ask the icon theme for),
//   3. write ivelorn.ico last, holding PNGs of 16, 24, 32, 48, 64, 128 and 256 pixels, so that
//      its presence means every file was written.
// Each file goes through the durable write: a failure leaves the old file (or none) in place,
// never a truncated one. The export stops at the first failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "engine/result.h"

namespace ivelorn {

// The sizes of the icon container. The window's icon has the same ones: they are what a task bar
// or a window switcher picks from.
inline constexpr uint32_t ICO_SIZES[] = {16, 24, 32, 48, 64, 128, 256};

// One image of an icon container: its side in pixels and its PNG stream.
struct IcoImage {
    uint32_t size = 0;
    std::vector<uint8_t> png;
};

// A Windows icon container of PNG images: the 6-byte header, a 16-byte entry per image (a side
// of 256 is written as 0), then the streams back to back in entry order.
std::vector<uint8_t> ico_container(std::span<const IcoImage> images);

Status make_icons(const std::filesystem::path& dir);

}  // namespace ivelorn
