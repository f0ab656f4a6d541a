// Decodes arbitrary bytes as JPEG through libjpeg-turbo, progressive scans and CMYK included.
#include "files/decoders/jpeg.h"
#include "picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ivelorn::fuzz::decode_and_check(ivelorn::decode_jpeg, data, size);
}
