// A QA-only page showing every widget of the interface kit in one colour scheme, so that a
// script can take screenshots of them ("gallery:dark", "gallery:light", "gallery:off") before
// any screen of the program uses them all.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace ivelorn {

class IconCache;
struct UiFonts;

struct WidgetGallery {
    std::optional<bool> light;  // none: hidden
    std::shared_ptr<IconCache> icons;
    // The values the widgets change.
    float opacity = 0.6f;
    uint32_t size = 24;
    bool snap = true;
    bool grid = false;
    size_t segment = 1;
};

// "dark" or "light" shows the page in that scheme; anything else hides it.
void set_widget_gallery(WidgetGallery& gallery, std::string_view scheme);

// Draws the page when shown. Call inside a frame.
void draw_widget_gallery(WidgetGallery& gallery, const UiFonts* fonts);

}  // namespace ivelorn
