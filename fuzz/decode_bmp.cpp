// Decodes arbitrary bytes as BMP files through our own DIB reader.
#include "files/decoders/bmp.h"
#include "picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ivelorn::fuzz::decode_and_check(ivelorn::decode_bmp, data, size);
}
