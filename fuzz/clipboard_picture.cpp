// Decodes arbitrary bytes as a pasted picture: the first byte picks what the clipboard said it
// holds, and the rest goes through the decoders clipboard_picture (app/workspace) uses:
// "image/png" through the PNG decoder, "image/bmp" through the DIB reader, after the 14-byte file
// header when the bytes start with "BM". The limit is the fuzz targets' own, smaller than the
// paste's, so that runs stay quick; the decoders take either the same way.
#include <cstddef>
#include <cstdint>
#include <span>

#include "files/decoders/bmp.h"
#include "files/png_decode.h"
#include "picture_decoder.h"

namespace {

constexpr size_t BMP_FILE_HEADER = 14;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    if (data[0] & 1) {
        ivelorn::fuzz::check_result(ivelorn::decode_png(bytes, ivelorn::fuzz::DECODE_LIMIT));
    } else {
        const bool file = bytes.size() >= BMP_FILE_HEADER && bytes[0] == 'B' && bytes[1] == 'M';
        ivelorn::fuzz::check_result(ivelorn::decode_dib(
            file ? bytes.subspan(BMP_FILE_HEADER) : bytes, ivelorn::fuzz::DECODE_LIMIT));
    }
    return 0;
}
