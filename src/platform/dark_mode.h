// Whether the desktop prefers a dark or a light look.
#pragma once

#include <cstdint>
#include <optional>

namespace ivelorn::platform {

enum class SystemColorScheme : uint8_t {
    None,  // the desktop states no preference we can read
    Dark,
    Light,
};

// Asks the desktop settings portal ("org.freedesktop.appearance" "color-scheme", with a short
// timeout); when it has no answer or no preference, GTK's own settings decide (when GTK has a
// display). Blocks for at most a fraction of a second: call it when the answer may have changed,
// not every frame.
SystemColorScheme system_color_scheme();

// The portal's "color-scheme" value: 1 prefers dark, 2 prefers light, 0 (or anything else) states
// no preference.
SystemColorScheme scheme_from_portal_value(uint32_t value);

// GTK's answer: dark when the application is asked to prefer a dark theme or the theme's name
// ends in "-dark", light otherwise; none when GTK has no settings (no display).
SystemColorScheme gtk_color_scheme();

}  // namespace ivelorn::platform
