// The choice of OpenGL driver. IVELORN_GPU_BACKEND=software makes Mesa render on the CPU; the
// program sets it when it starts itself again after the GPU driver failed.
#pragma once

namespace ivelorn::platform {

inline constexpr const char* GPU_BACKEND_VAR = "IVELORN_GPU_BACKEND";
inline constexpr const char* GPU_BACKEND_SOFTWARE = "software";

// Whether the back-end variable is set (to anything).
bool gpu_backend_chosen();

// Applies the chosen back-end to the environment before the window system starts. For
// "software": LIBGL_ALWAYS_SOFTWARE=1, and no MESA_LOADER_DRIVER_OVERRIDE (an override names a
// hardware driver, which is what failed).
void apply_gpu_backend();

}  // namespace ivelorn::platform
