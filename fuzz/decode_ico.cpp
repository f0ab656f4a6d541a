// Decodes arbitrary bytes as ICO files: the largest entry, PNG or DIB with its mask.
#include "files/decoders/ico.h"
#include "picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ivelorn::fuzz::decode_and_check(ivelorn::decode_ico, data, size);
}
