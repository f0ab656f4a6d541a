// The user's locale name, as the C library environment gives it.
#pragma once

#include <string>

namespace ivelorn::os {

// The first non-empty of LC_ALL, LC_MESSAGES and LANG (e.g. "ko_KR.UTF-8"); "" when none is set.
std::string user_locale_name();

}  // namespace ivelorn::os
