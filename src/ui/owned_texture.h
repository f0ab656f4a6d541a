// A picture on the GPU that belongs to one owner (the home screen's logo and previews, the
// reference picture) and goes back to its service when the owner drops it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/image.h"
#include "ui/texture_service.h"

namespace ivelorn {

class OwnedTexture {
  public:
    OwnedTexture() = default;
    // Uploads `premultiplied` (premultiplied RGBA8) under `name`.
    OwnedTexture(std::shared_ptr<TextureService> service, const std::string& name,
                 const RgbaImage& premultiplied);
    OwnedTexture(OwnedTexture&& o) noexcept;
    OwnedTexture& operator=(OwnedTexture&& o) noexcept;
    OwnedTexture(const OwnedTexture&) = delete;
    OwnedTexture& operator=(const OwnedTexture&) = delete;
    ~OwnedTexture();

    uint64_t id() const { return id_; }  // 0 for none
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

  private:
    void release();
    std::shared_ptr<TextureService> service_;
    uint64_t id_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
};

}  // namespace ivelorn
