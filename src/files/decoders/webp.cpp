// 1. Read the features (size, animation) and check the canvas against the memory limit before
//    anything of its size is allocated.
// 2. A still picture decodes straight into the RGBA buffer; an animation gives its first frame.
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
struct AnimFree {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

uint16_t webp_orientation(const WebPDemuxer* demux) {
    WebPChunkIterator it{};
    if (!WebPDemuxGetChunk(demux, "EXIF", 1, &it)) return 1;
    const uint16_t o = exif_orientation({it.chunk.bytes, it.chunk.size});
    WebPDemuxReleaseChunkIterator(&it);
    return o;
}

Result<RgbaImage> first_frame(const WebPData& data, uint32_t w, uint32_t h) {
    WebPAnimDecoderOptions opts;
    if (!WebPAnimDecoderOptionsInit(&opts)) return Error{"WebP decoder unavailable", {}};
    opts.color_mode = MODE_RGBA;
    opts.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, AnimFree> dec(WebPAnimDecoderNew(&data, &opts));
    if (!dec) return Error{"invalid WebP animation", {}};
    uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(dec.get(), &frame, &timestamp))
        return Error{"invalid WebP animation frame", {}};
    RgbaImage img;
    img.width = w, img.height = h;
    img.pixels.assign(frame, frame + size_t{w} * h * 4);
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
        Result<RgbaImage> frame = first_frame(data, w, h);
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
