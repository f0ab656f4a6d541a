// Decodes arbitrary bytes as GIF through giflib: the first frame on its screen.
#include "files/decoders/gif.h"
#include "picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ivelorn::fuzz::decode_and_check(ivelorn::decode_gif, data, size);
}
