// libheif, opened the first time a HEIF or AVIF picture is read. Linked as usual it would bring
// its HEVC and AV1 codecs (x265, aom, dav1d, libde265: tens of megabytes) into every start, to be
// mapped and relocated before the window can open, for the few files that need them.
#pragma once

#include <libheif/heif.h>

#include "engine/result.h"

namespace ivelorn {

// The libheif functions the decoder calls, under their own names.
#define IVELORN_HEIF_FUNCTIONS(X)                       \
    X(heif_check_filetype)                              \
    X(heif_read_main_brand)                             \
    X(heif_fourcc_to_brand)                             \
    X(heif_have_decoder_for_format)                     \
    X(heif_context_alloc)                               \
    X(heif_context_free)                                \
    X(heif_context_set_maximum_image_size_limit)        \
    X(heif_context_read_from_memory_without_copy)       \
    X(heif_context_get_primary_image_handle)            \
    X(heif_image_handle_release)                        \
    X(heif_image_handle_get_width)                      \
    X(heif_image_handle_get_height)                     \
    X(heif_image_handle_has_alpha_channel)              \
    X(heif_image_handle_is_premultiplied_alpha)         \
    X(heif_image_handle_get_luma_bits_per_pixel)        \
    X(heif_image_handle_get_list_of_metadata_block_IDs) \
    X(heif_image_handle_get_metadata_size)              \
    X(heif_image_handle_get_metadata)                   \
    X(heif_decode_image)                                \
    X(heif_image_release)                               \
    X(heif_image_get_width)                             \
    X(heif_image_get_height)                            \
    X(heif_image_get_plane_readonly)                    \
    X(heif_image_get_bits_per_pixel_range)

struct HeifLibrary {
#define IVELORN_HEIF_MEMBER(name) decltype(&::name) name = nullptr;
    IVELORN_HEIF_FUNCTIONS(IVELORN_HEIF_MEMBER)
#undef IVELORN_HEIF_MEMBER
};

// The library, opened once per process; or why it cannot be opened (not installed, or too old to
// have one of the functions).
const Result<HeifLibrary>& heif_library();

}  // namespace ivelorn
