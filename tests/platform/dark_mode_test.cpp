#include "platform/dark_mode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ivelorn::platform {
namespace {

TEST(DarkMode, PortalValues) {
    struct Case {
        uint32_t value;
        SystemColorScheme expected;
    } cases[] = {
        {0, SystemColorScheme::None},
        {1, SystemColorScheme::Dark},
        {2, SystemColorScheme::Light},
        {3, SystemColorScheme::None},  // a future value we do not know
    };
    for (const Case& c : cases) EXPECT_EQ(scheme_from_portal_value(c.value), c.expected) << c.value;
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedUnsetEnv {
  public:
    explicit ScopedUnsetEnv(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
        unsetenv(name);
    }
    ~ScopedUnsetEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DarkMode, NoDisplayAndNoBusGivesNone) {
    // Without a display GTK has no settings; without an announced session bus the portal is not
    // asked (no bus autolaunch), so the answer is "no preference" and it comes at once.
    ScopedUnsetEnv bus("DBUS_SESSION_BUS_ADDRESS");
    ScopedUnsetEnv runtime("XDG_RUNTIME_DIR");
    EXPECT_EQ(gtk_color_scheme(), SystemColorScheme::None);
    EXPECT_EQ(system_color_scheme(), SystemColorScheme::None);
}

}  // namespace
}  // namespace ivelorn::platform
