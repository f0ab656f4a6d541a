/*
 * Reads the back-end variable and, for software rendering, changes the process environment that
 * Mesa consults when it loads its OpenGL driver.
 */
#include "platform/gpu_backend.h"

#include <cstdlib>
#include <string_view>

namespace ivelorn::platform {

bool gpu_backend_chosen() {
    return std::getenv(GPU_BACKEND_VAR) != nullptr;
}

void apply_gpu_backend() {
    const char* backend = std::getenv(GPU_BACKEND_VAR);
    if (backend && std::string_view(backend) == GPU_BACKEND_SOFTWARE) {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        unsetenv("MESA_LOADER_DRIVER_OVERRIDE");
    }
}

}  // namespace ivelorn::platform
