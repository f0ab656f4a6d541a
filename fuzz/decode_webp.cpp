// Decodes arbitrary bytes as WebP through libwebp: still pictures and the first frame of
// animations.
#include "files/decoders/webp.h"
#include "picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ivelorn::fuzz::decode_and_check(ivelorn::decode_webp, data, size);
}
