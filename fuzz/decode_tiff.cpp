// Decodes arbitrary bytes as TIFF through libtiff's RGBA reader.
#include "files/decoders/tiff.h"
#include "picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ivelorn::fuzz::decode_and_check(ivelorn::decode_tiff, data, size);
}
