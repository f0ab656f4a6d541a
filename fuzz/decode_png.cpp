// Decodes arbitrary bytes as PNG through libspng, as a picture file gives it.
#include "files/decoders/png.h"
#include "picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ivelorn::fuzz::decode_and_check(ivelorn::decode_png_picture, data, size);
}
