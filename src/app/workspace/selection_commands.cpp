#include "app/workspace/selection_commands.h"

#include "app/app.h"

namespace ivelorn {

void selection_command(App&, uint32_t, int32_t, double) {}

std::optional<std::string> copy_to_clipboard(App&, bool) {
    return std::nullopt;
}

}  // namespace ivelorn
