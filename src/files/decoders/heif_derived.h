// What a HEIF file's derived primary picture costs to build. libheif builds the canvas of a grid
// or an overlay at the size written in the picture's own data, which the size its handle reports
// does not bound, and builds it again for every grid cell that names it: an overlay of a few bytes
// can make it fill gigabytes. Read from the container before anything is decoded.
#pragma once

#include <cstdint>
#include <span>

#include "engine/result.h"

namespace ivelorn {

// The pixels of every canvas libheif may build for the file: those of the primary picture when it
// is a grid or an overlay (its own, and those of the derived pictures it is made of, once for each
// time it names them), and once more those of any other grid or overlay in the file. 0 when there
// is none, or the container cannot be read here (the decoder then reports what is wrong). Errors:
// "HEIF picture built from itself" for a loop of references, "HEIF picture built from a picture
// that is not there" for a reference to a missing item or one that is no picture (on which
// libheif 1.15 stops the program).
Result<uint64_t> heif_derived_pixels(std::span<const uint8_t> file);

}  // namespace ivelorn
