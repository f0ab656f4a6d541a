// open_document:
// 1. ext = file_extension_lower(path).
// 2. "psd": the PSD road; "ivelorn": the native road; anything else (no extension included,
//    "psb" too): the picture road.
#include "files/open.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/file_extension.h"
#include "files/native_document.h"

namespace ivelorn {

namespace {

Result<std::vector<uint8_t>> read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{std::strerror(errno), {}};
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) return Error{std::strerror(errno), {}};
    return bytes;
}

// The PSD reader is not part of this program yet: every file gets the answer of a file it
// cannot read.
Result<Document> open_psd(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return bytes.error();
    if (bytes->size() < 4) return Error{"unexpected end of PSD data", {}};
    return Error{"not a PSD file", {}};
}

// The picture decoders are not part of this program yet: a readable file is a picture whose
// format could not be determined.
Result<Document> open_picture(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path);
    if (!bytes) return bytes.error().wrap("read " + path.string());
    return Error{"The image format could not be determined", {}};
}

}  // namespace

Result<Document> open_document(const std::filesystem::path& path) {
    const std::string ext = file_extension_lower(path);
    if (ext == "psd") return open_psd(path);
    if (ext == "ivelorn") return open_native_document(path);
    return open_picture(path);
}

}  // namespace ivelorn
