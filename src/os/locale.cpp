/*
 * Reads the environment afresh on each call, passing over variables that are set but empty.
 */
#include "os/locale.h"

#include <cstdlib>

namespace ivelorn::os {

std::string user_locale_name() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && v[0] != '\0') return v;
    }
    return {};
}

}  // namespace ivelorn::os
