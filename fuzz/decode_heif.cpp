// Decodes arbitrary bytes as HEIF and AVIF through libheif.
#include "files/decoders/heif.h"
#include "picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ivelorn::fuzz::decode_and_check(ivelorn::decode_heif, data, size);
}
