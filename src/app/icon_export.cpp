/*
 * Renders the program's icon at several sizes and writes it as PNG files and as one icon
 * container. Both outputs go through icon_png, which renders each image at its own size. The
 * container is put together in memory from finished streams, since its entries give the length and
 * position of the images before the image data starts.
 */
#include "app/icon_export.h"

#include <string>
#include <system_error>

#include "files/export.h"
#include "files/png_encode.h"
#include "ui/app_icon.h"

namespace ivelorn {
namespace {

constexpr uint32_t PNG_SIZES[] = {16, 32, 48, 64, 128, 256, 512, 1024};

// Low byte first, by shifts, so the result does not depend on the machine's byte order: 118
// becomes the bytes 118, 0.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

Result<std::vector<uint8_t>> icon_png(uint32_t size) {
    return encode_png(render_app_icon(size));
}

}  // namespace

std::vector<uint8_t> ico_container(std::span<const IcoImage> images) {
    std::vector<uint8_t> out;
    put16(out, 0);  // reserved
    put16(out, 1);  // an icon
    put16(out, uint32_t(images.size()));
    // The first stream follows the header and all entries: for seven images 6 + 16 * 7 = 118. Each
    // entry then moves the offset on by its own stream's length.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (const IcoImage& image : images) {
        // The field is one byte, which cannot hold 256.
        const uint8_t side = image.size >= 256 ? 0 : uint8_t(image.size);
        out.insert(out.end(), {side, side, 0, 0});  // width, height, no palette, reserved
        put16(out, 0);                              // colour planes
        put16(out, 32);                             // bits per pixel
        put32(out, uint32_t(image.png.size()));
        put32(out, offset);
        offset += uint32_t(image.png.size());
    }
    for (const IcoImage& image : images) out.insert(out.end(), image.png.begin(), image.png.end());
    return out;
}

Status make_icons(const std::filesystem::path& dir) {
    const auto fail = [&](const Error& e) {
        return e.wrap("cannot write the icons into " + dir.string());
    };
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail(Error{"cannot create the folder", {ec.message()}});
    // Tested on its own instead of relying on create_directories to report it.
    if (!std::filesystem::is_directory(dir)) return fail(Error{"not a folder", {}});

    for (uint32_t size : PNG_SIZES) {
        const auto png = icon_png(size);
        if (!png) return fail(png.error());
        const Status written =
            write_file_replacing(dir / ("icon_" + std::to_string(size) + ".png"), *png);
        if (!written) return fail(written.error());
    }
    std::vector<IcoImage> images;
    for (uint32_t size : ICO_SIZES) {
        auto png = icon_png(size);
        if (!png) return fail(png.error());
        images.push_back({size, std::move(*png)});
    }
    const Status written = write_file_replacing(dir / "ivelorn.ico", ico_container(images));
    if (!written) return fail(written.error());
    return {};
}

}  // namespace ivelorn
