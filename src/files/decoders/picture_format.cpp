/*
 * Matches the first bytes of a file against a fixed table of signatures, and maps each format to
 * its short name through a second table. The sniffer cuts the input to a short head and walks the
 * signature rows in order, asking has_at for both strings of a row. The name lookup does no
 * search: it uses the enum value as an index, which a compile-time check on the table's order
 * makes valid.
 */
#include "files/decoders/picture_format.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace ivelorn {
namespace {

using namespace std::string_view_literals;
using F = PictureFormat;

// A signature is one or two byte strings at fixed offsets; both must be present.
struct Signature {
    // Written as sv literals so that zero bytes count: "\0\0\1\0"sv has length 4, where a plain C
    // string would end at once.
    std::string_view first;
    size_t first_at;
    // Left empty when one string is enough; has_at then accepts it at once.
    std::string_view second;
    size_t second_at;
    PictureFormat format;
};

// Tried in order; the first match wins.
constexpr Signature SIGNATURES[] = {
    {"\x89PNG\r\n\x1a\n"sv, 0, {}, 0, F::Png},
    {"\xFF\xD8\xFF"sv, 0, {}, 0, F::Jpeg},
    {"GIF89a"sv, 0, {}, 0, F::Gif},
    {"GIF87a"sv, 0, {}, 0, F::Gif},
    {"RIFF"sv, 0, "WEBP"sv, 8, F::WebP},
    {"MM\0\x2A"sv, 0, {}, 0, F::Tiff},
    {"II\x2A\0"sv, 0, {}, 0, F::Tiff},
    {"DDS "sv, 0, {}, 0, F::Dds},
    {"BM"sv, 0, {}, 0, F::Bmp},
    {"\0\0\1\0"sv, 0, {}, 0, F::Ico},
    {"#?RADIANCE"sv, 0, {}, 0, F::Hdr},
    {"ftypavif"sv, 4, {}, 0, F::Avif},
    {"\x76\x2F\x31\x01"sv, 0, {}, 0, F::OpenExr},
    {"qoif"sv, 0, {}, 0, F::Qoi},
    {"P1"sv, 0, {}, 0, F::Pnm},
    {"P2"sv, 0, {}, 0, F::Pnm},
    {"P3"sv, 0, {}, 0, F::Pnm},
    {"P4"sv, 0, {}, 0, F::Pnm},
    {"P5"sv, 0, {}, 0, F::Pnm},
    {"P6"sv, 0, {}, 0, F::Pnm},
    {"P7"sv, 0, {}, 0, F::Pnm},
    {"farbfeld"sv, 0, {}, 0, F::Farbfeld},
};

// Must reach the end of the furthest signature, or that row could never match; "WEBP" at 8 and
// "ftypavif" at 4 both end at byte 12.
constexpr size_t SNIFF_BYTES = 16;

bool has_at(std::span<const uint8_t> head, std::string_view s, size_t at) {
    if (s.empty()) return true;
    if (head.size() < at + s.size()) return false;
    // The char is cast because it may be signed: 0x89 would otherwise compare as a negative number
    // and never equal the byte.
    return std::equal(s.begin(), s.end(), head.begin() + static_cast<ptrdiff_t>(at),
                      [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

struct Named {
    PictureFormat format;
    std::string_view name;
};

// Indexed by PictureFormat.
constexpr Named NAMES[] = {
    {F::Png, "Png"},   {F::Jpeg, "Jpeg"},         {F::Gif, "Gif"},         {F::WebP, "WebP"},
    {F::Tiff, "Tiff"}, {F::Dds, "Dds"},           {F::Bmp, "Bmp"},         {F::Ico, "Ico"},
    {F::Hdr, "Hdr"},   {F::Avif, "Avif"},         {F::OpenExr, "OpenExr"}, {F::Qoi, "Qoi"},
    {F::Pnm, "Pnm"},   {F::Farbfeld, "Farbfeld"},
};

// Inserting or moving an enumerator without doing the same in NAMES stops the build here.
constexpr bool names_in_order() {
    for (size_t i = 0; i < std::size(NAMES); ++i) {
        if (static_cast<size_t>(NAMES[i].format) != i) return false;
    }
    return true;
}
static_assert(names_in_order(), "NAMES is indexed by PictureFormat");

}  // namespace

std::optional<PictureFormat> sniff_picture_format(std::span<const uint8_t> bytes) {
    const auto head = bytes.first(std::min(bytes.size(), SNIFF_BYTES));
    for (const Signature& s : SIGNATURES) {
        if (has_at(head, s.first, s.first_at) && has_at(head, s.second, s.second_at))
            return s.format;
    }
    return std::nullopt;
}

std::string_view picture_format_name(PictureFormat format) {
    return NAMES[static_cast<size_t>(format)].name;
}

}  // namespace ivelorn
