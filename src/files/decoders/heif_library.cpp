#include "files/decoders/heif_library.h"

#include <dlfcn.h>

#include <string>

namespace ivelorn {
namespace {

// The name of the library Debian's libheif1 installs; the one the headers were built against.
constexpr const char* HEIF_SONAME = "libheif.so.1";

Result<HeifLibrary> open_heif_library() {
    // Never closed: the decoders it loads are in use until the program ends.
    void* handle = dlopen(HEIF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return Error{"libheif cannot be opened", {why ? why : HEIF_SONAME}};
    }
    HeifLibrary lib;
#define IVELORN_HEIF_LOAD(name)                                                         \
    lib.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));               \
    if (!lib.name) {                                                                    \
        return Error{"libheif cannot be opened", {std::string(#name) + " is missing"}}; \
    }
    IVELORN_HEIF_FUNCTIONS(IVELORN_HEIF_LOAD)
#undef IVELORN_HEIF_LOAD
    return lib;
}

}  // namespace

const Result<HeifLibrary>& heif_library() {
    static const Result<HeifLibrary> lib = open_heif_library();
    return lib;
}

}  // namespace ivelorn
