// A small cache of pictures on the GPU for the panels (layer thumbnails, brush previews): one
// texture per key, with a stamp that says which content it shows.
//
// Each frame that draws the panel:
//   1. find(key) for every picture shown; a hit is marked as drawn this frame;
//   2. on a miss, or when the stamp no longer fits, put(key, stamp, pixels) makes a new texture
//      (releasing the one it replaces) and marks it drawn;
//   3. end_frame() drops every entry not drawn since the last end_frame and releases its texture,
//      so pictures of deleted layers, closed drawings and edited presets do not pile up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "ui/texture_service.h"

namespace ivelorn {

template <class Stamp>
class TextureCache {
  public:
    struct Entry {
        uint64_t texture = 0;
        uint32_t width = 0, height = 0;
        Stamp stamp{};
        bool drawn = false;
    };

    explicit TextureCache(std::shared_ptr<TextureService> service) : service_(std::move(service)) {}
    ~TextureCache() {
        for (auto& [key, e] : entries_) service_->release(e.texture);
    }
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The entry under the key, marked as drawn; null when there is none.
    Entry* find(const std::string& key) {
        const auto it = entries_.find(key);
        if (it == entries_.end()) return nullptr;
        it->second.drawn = true;
        return &it->second;
    }

    // A new texture of premultiplied width x height RGBA8 pixels under the key.
    Entry& put(const std::string& key, Stamp stamp, const std::string& texture_name, uint32_t width,
               uint32_t height, const uint8_t* pixels) {
        Entry& e = entries_[key];
        if (e.texture != 0) service_->release(e.texture);
        e.texture = service_->create(texture_name, width, height, pixels);
        e.width = width;
        e.height = height;
        e.stamp = std::move(stamp);
        e.drawn = true;
        return e;
    }

    void end_frame() {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second.drawn) {
                it->second.drawn = false;
                ++it;
            } else {
                service_->release(it->second.texture);
                it = entries_.erase(it);
            }
        }
    }

    size_t size() const { return entries_.size(); }

  private:
    std::shared_ptr<TextureService> service_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace ivelorn
