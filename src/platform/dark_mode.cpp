/*
 * Decides whether the interface should follow a dark or a light desktop. system_color_scheme asks
 * the settings portal over D-Bus first and takes its answer only when it states a preference;
 * otherwise the GTK settings decide. The portal call blocks its caller, so it is skipped when no
 * session bus is known and carries a short timeout.
 */
#include "platform/dark_mode.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace ivelorn::platform {
namespace {

// A missing portal must not stall the interface.
constexpr int PORTAL_TIMEOUT_MS = 250;

// GIO would try to autolaunch a bus when none is known, which can spawn a daemon or hang on a
// headless machine; only ask when a session bus is announced.
bool session_bus_known() {
    if (const char* addr = std::getenv("DBUS_SESSION_BUS_ADDRESS"); addr && *addr) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    std::error_code ec;
    // With no address announced, a socket named "bus" in the runtime folder is enough. The
    // error_code overload makes a failed check count as false instead of throwing.
    return std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

// An empty result means that no answer could be had, whatever the reason, and sends
// system_color_scheme on to GTK.
std::optional<uint32_t> portal_color_scheme() {
    if (!session_bus_known()) return {};
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return {};
    }
    // The call takes over the floating parameters from g_variant_new, so they need no unref here,
    // even when it fails.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.Settings", "Read",
        g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, PORTAL_TIMEOUT_MS, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        return {};
    }
    GVariant* value = nullptr;
    // "v" hands out a new reference, so `value` outlives the reply and must be released
    // separately.
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    // Older portals wrap the value in one more variant.
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        // The inner value gets its own reference before the outer one is dropped; the other order
        // could free it too early.
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    std::optional<uint32_t> out;
    // g_variant_get_uint32 may only be called on a value of exactly this type; an answer of
    // another type counts as none.
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32))
        out = g_variant_get_uint32(value);
    if (value) g_variant_unref(value);
    return out;
}

}  // namespace

SystemColorScheme scheme_from_portal_value(uint32_t value) {
    switch (value) {
        case 1:
            return SystemColorScheme::Dark;
        case 2:
            return SystemColorScheme::Light;
        default:
            // 0 and values not known here state no preference, which leaves the choice to GTK.
            return SystemColorScheme::None;
    }
}

SystemColorScheme gtk_color_scheme() {
    GtkSettings* settings = gtk_settings_get_default();
    // There are no settings when GTK has no default screen, for example without a display.
    if (!settings) return SystemColorScheme::None;
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    // g_object_get returns a copy of the theme name, which is freed below.
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &theme_name, nullptr);
    bool dark = prefer_dark;
    if (theme_name) {
        std::string name(theme_name);
        for (char& c : name) c = static_cast<char>(g_ascii_tolower(c));
        // The name is in lower case by now, so "Adwaita-dark", "Foo-Dark" and "Foo:dark" all count
        // as dark, but "Darkish" does not: only the ending is looked at.
        dark = dark || std::string_view(name).ends_with("-dark") ||
               std::string_view(name).ends_with(":dark");
        g_free(theme_name);
    }
    // Once there are settings the answer is definite: anything not marked dark counts as light,
    // never as None.
    return dark ? SystemColorScheme::Dark : SystemColorScheme::Light;
}

SystemColorScheme system_color_scheme() {
    if (auto value = portal_color_scheme()) {
        const SystemColorScheme scheme = scheme_from_portal_value(*value);
        if (scheme != SystemColorScheme::None) return scheme;
    }
    return gtk_color_scheme();
}

}  // namespace ivelorn::platform
