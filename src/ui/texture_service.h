// Where the interface's pictures live as textures: the GPU in the program, a recorder in tests.
// Canvas tiles use it today; icons, layer thumbnails and brush previews are pictures of the same
// kind (premultiplied RGBA8).
#pragma once

#include <cstdint>
#include <string>

namespace ivelorn {

class TextureService {
  public:
    virtual ~TextureService() = default;
    // A new texture of premultiplied RGBA8 pixels (linear filtering, clamped edges, no mipmaps);
    // returns its id (never 0).
    virtual uint64_t create(const std::string& name, uint32_t width, uint32_t height,
                            const uint8_t* pixels) = 0;
    // Replaces every pixel of a texture of the same size.
    virtual void update(uint64_t id, uint32_t width, uint32_t height, const uint8_t* pixels) = 0;
    // Gives the texture back. A renderer may still draw it in the frame being built, so the
    // service frees it only once that frame is on the screen.
    virtual void release(uint64_t id) = 0;
};

}  // namespace ivelorn
