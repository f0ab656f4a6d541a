/*
 * Ties a texture's lifetime to one object, which creates it on construction and releases it when
 * destroyed or assigned over. An id of 0 means nothing is held, so a moved-from object releases
 * nothing.
 */
#include "ui/owned_texture.h"

#include <utility>

namespace ivelorn {

OwnedTexture::OwnedTexture(std::shared_ptr<TextureService> service, const std::string& name,
                           const RgbaImage& premultiplied)
    : service_(std::move(service)), width_(premultiplied.width), height_(premultiplied.height) {
    if (service_) id_ = service_->create(name, width_, height_, premultiplied.pixels.data());
}

OwnedTexture::OwnedTexture(OwnedTexture&& o) noexcept
    : service_(std::move(o.service_)),
      id_(std::exchange(o.id_, 0)),
      width_(o.width_),
      height_(o.height_) {}

OwnedTexture& OwnedTexture::operator=(OwnedTexture&& o) noexcept {
    if (this != &o) {
        // The old texture must go back before service_ is replaced, since its id belongs to the
        // old service.
        release();
        service_ = std::move(o.service_);
        id_ = std::exchange(o.id_, 0);
        width_ = o.width_;
        height_ = o.height_;
    }
    return *this;
}

OwnedTexture::~OwnedTexture() {
    release();
}

void OwnedTexture::release() {
    if (service_ && id_ != 0) service_->release(id_);
    id_ = 0;
}

}  // namespace ivelorn
