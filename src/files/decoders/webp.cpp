// 1. Read the features (size, animation) and check the canvas against the memory limit before
//    anything of its size is allocated.
// 2. A still picture decodes straight into the RGBA buffer; an animation gives its first frame,
//    decoded into its place on the transparent canvas.
// 3. The orientation comes from the container's EXIF chunk.
#include "files/decoders/webp.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "files/decoders/exif.h"

namespace ivelorn {
namespace {

struct DemuxFree {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

uint16_t webp_orientation(const WebPDemuxer* demux) {
    WebPChunkIterator it{};
    if (!WebPDemuxGetChunk(demux, "EXIF", 1, &it)) return 1;
    const uint16_t o = exif_orientation({it.chunk.bytes, it.chunk.size});
    WebPDemuxReleaseChunkIterator(&it);
    return o;
}

// The first frame on its canvas as libwebp's animation decoder composes it: a first frame is a key
// frame, decoded over a transparent canvas within its rectangle. Decoded here straight into the
// picture, where that decoder would fill two canvases of its own and have this one copy a third:
// a canvas of any size may hold a frame of a few pixels.
Result<RgbaImage> first_frame(const WebPDemuxer* demux, uint32_t w, uint32_t h) {
    WebPIterator it{};
    if (!WebPDemuxGetFrame(demux, 1, &it)) return Error{"invalid WebP animation frame", {}};
    const WebPIterator frame = it;
    WebPDemuxReleaseIterator(&it);
    if (frame.x_offset < 0 || frame.y_offset < 0 || frame.width <= 0 || frame.height <= 0 ||
        uint64_t(frame.x_offset) + uint64_t(frame.width) > w ||
        uint64_t(frame.y_offset) + uint64_t(frame.height) > h)
        return Error{"invalid WebP animation frame", {}};
    RgbaImage img = blank_picture(w, h);
    const size_t at = (size_t(frame.y_offset) * w + size_t(frame.x_offset)) * 4;
    if (!WebPDecodeRGBAInto(frame.fragment.bytes, frame.fragment.size, img.pixels.data() + at,
                            img.pixels.size() - at, static_cast<int>(w) * 4))
        return Error{"invalid WebP animation frame", {}};
    return img;
}

}  // namespace

Result<DecodedPicture> decode_webp(std::span<const uint8_t> webp, uint64_t limit) {
    const WebPData data{webp.data(), webp.size()};
    std::unique_ptr<WebPDemuxer, DemuxFree> demux(WebPDemux(&data));
    if (!demux) return Error{"invalid WebP data", {}};
    const uint32_t w = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const uint32_t h = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    if (Status s = check_picture_size(w, h, limit); !s) return s.error();
    DecodedPicture out;
    out.orientation = webp_orientation(demux.get());
    if (WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ANIMATION_FLAG) {
        Result<RgbaImage> frame = first_frame(demux.get(), w, h);
        if (!frame) return frame.error();
        out.image = std::move(*frame);
        return out;
    }
    WebPBitstreamFeatures f{};
    if (WebPGetFeatures(webp.data(), webp.size(), &f) != VP8_STATUS_OK)
        return Error{"invalid WebP data", {}};
    if (f.width <= 0 || f.height <= 0 || static_cast<uint32_t>(f.width) != w ||
        static_cast<uint32_t>(f.height) != h)
        return Error{"invalid WebP dimensions", {}};
    out.image = blank_picture(w, h);
    if (!WebPDecodeRGBAInto(webp.data(), webp.size(), out.image.pixels.data(),
                            out.image.pixels.size(), static_cast<int>(w) * 4))
        return Error{"invalid WebP image data", {}};
    return out;
}

}  // namespace ivelorn
