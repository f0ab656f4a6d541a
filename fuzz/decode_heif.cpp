// Decodes arbitrary bytes as HEIF and AVIF through libheif, in its child process with its checks
// first, as the program does: a file libheif stops, loops or swells on must end in an error here.
#include "files/decoders/heif.h"
#include "picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ivelorn::fuzz::decode_and_check(ivelorn::decode_heif, data, size);
}
