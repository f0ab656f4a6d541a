// 1. In this process: open libheif (its decoders come with it), then fork a child with a memory
//    and a time allowance (os/child_process.h). libheif stops the program on some damaged files
//    (a failed assertion), and loops or allocates without bound on others: in the child that ends
//    only the child, and its end becomes the error.
// In the child:
// 2. Read the container (libheif's own side limit set) and take the primary picture.
// 3. Check its size as RGBA8 against the memory limit and 4 GiB, and the canvases of a grid or
//    overlay against the memory limit too; check a decoder for its coding exists.
// 4. Decode to interleaved RGB(A), 8 or 16 bits a sample, and write it back as straight RGBA8, a
//    row at a time, behind a head with its size and orientation (or an error's texts).
// 5. libheif applies the container's rotation and mirror; a picture whose container has neither
//    is turned by its EXIF orientation instead (cameras often write only that), never by both.
// Back here, the answer is checked against the limit as it arrives and gathered into the picture.
#include "files/decoders/heif.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/alpha_convert.h"
#include "files/decoders/exif.h"
#include "files/decoders/heif_derived.h"
#include "files/decoders/heif_library.h"
#include "files/file_read.h"

namespace ivelorn {
namespace {

// No side of a picture within the memory limit reaches this: libheif refuses such headers itself.
constexpr int HEIF_SIDE_LIMIT = 1 << 17;
// A picture's RGBA8 bytes stay below 4 GiB whatever the limit.
constexpr uint64_t PICTURE_SIZE_CAP = (uint64_t{1} << 32) - 1;

// Deleters: only made once the library is open.
struct ContextFree {
    void operator()(heif_context* c) const { heif_library()->heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heif_library()->heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heif_library()->heif_image_release(i); }
};

std::string no_decoder(const char* coding) {
    const std::string_view text = HEIF_NO_DECODER;
    const size_t at = text.find("{}");
    return std::string(text.substr(0, at)) + coding + std::string(text.substr(at + 2));
}

bool is_av1(const HeifLibrary& heif, std::span<const uint8_t> bytes) {
    const heif_brand2 brand =
        heif.heif_read_main_brand(bytes.data(), static_cast<int>(bytes.size()));
    return brand == heif.heif_fourcc_to_brand("avif") || brand == heif.heif_fourcc_to_brand("avis");
}

// The four characters at `at`; the caller has checked that they are there.
std::string_view fourcc_at(std::span<const uint8_t> bytes, size_t at) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()) + at, 4);
}

// The bytes open with an ISO container's file-type box (read without libheif).
bool is_iso_container(std::span<const uint8_t> bytes) {
    return bytes.size() >= 12 && fourcc_at(bytes, 4) == "ftyp";
}

// The container's major brand says AV1 (without libheif, to name the missing decoder).
bool major_brand_is_av1(std::span<const uint8_t> bytes) {
    if (!is_iso_container(bytes)) return false;
    const std::string_view brand = fourcc_at(bytes, 8);
    return brand == "avif" || brand == "avis";
}

uint32_t be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The body of the first box of this type among `data`'s boxes, or empty. Every size is checked;
// a malformed box ends the search.
std::span<const uint8_t> find_box(std::span<const uint8_t> data, std::string_view type) {
    while (data.size() >= 8) {
        uint64_t size = be32(data.data());
        size_t header = 8;
        if (size == 1) {
            if (data.size() < 16) break;
            size = uint64_t{be32(data.data() + 8)} << 32 | be32(data.data() + 12);
            header = 16;
        } else if (size == 0) {
            size = data.size();  // to the end
        }
        if (size < header || size > data.size()) break;
        if (std::string_view(reinterpret_cast<const char*>(data.data() + 4), 4) == type)
            return data.subspan(header, size - header);
        data = data.subspan(size);
    }
    return {};
}

// True when the item properties hold a rotation other than 0 ("irot") or a mirror ("imir"),
// which libheif applies. Any item's counts: a picture must never be turned twice.
bool container_turns(std::span<const uint8_t> bytes) {
    std::span<const uint8_t> meta = find_box(bytes, "meta");
    if (meta.size() < 4) return false;
    std::span<const uint8_t> props = find_box(find_box(meta.subspan(4), "iprp"), "ipco");
    while (props.size() >= 8) {
        const uint64_t size = be32(props.data());
        if (size < 8 || size > props.size()) break;  // property boxes are small
        const std::string_view type(reinterpret_cast<const char*>(props.data() + 4), 4);
        if (type == "imir") return true;
        if (type == "irot" && size >= 9 && (props[8] & 3) != 0) return true;
        props = props.subspan(size);
    }
    return false;
}

// The orientation in the picture's EXIF block, or 1. The block starts with the offset of the TIFF
// header in the bytes after it (4 bytes, big-endian).
uint16_t exif_orientation_of(const HeifLibrary& heif, const heif_image_handle* handle) {
    constexpr size_t MAX_EXIF = size_t{1} << 20;  // the orientation lives in the first directory
    heif_item_id id = 0;
    if (heif.heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) return 1;
    const size_t size = heif.heif_image_handle_get_metadata_size(handle, id);
    if (size < 4 || size > MAX_EXIF) return 1;
    std::vector<uint8_t> exif(size);
    if (heif.heif_image_handle_get_metadata(handle, id, exif.data()).code != heif_error_Ok)
        return 1;
    const uint32_t skip = be32(exif.data());
    if (skip > size - 4) return 1;
    return exif_orientation(std::span<const uint8_t>(exif).subspan(4 + skip));
}

// What the child writes first: a picture's size and orientation, its rows following; or the length
// of an error's texts (message, then causes, each ended by a zero byte), the texts following.
struct AnswerHead {
    uint32_t is_error = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t orientation = 1;
    uint32_t text_bytes = 0;
};

// Enough for any message libheif gives.
constexpr uint32_t ANSWER_TEXT_LIMIT = 64 << 10;

void write_head(int fd, const AnswerHead& head) {
    os::write_all(fd, {reinterpret_cast<const uint8_t*>(&head), sizeof head});
}

void write_error(int fd, const Error& e) {
    std::string text = e.message + '\0';
    for (const std::string& cause : e.causes) text += cause + '\0';
    text.resize(std::min<size_t>(text.size(), ANSWER_TEXT_LIMIT));
    AnswerHead head;
    head.is_error = 1;
    head.text_bytes = static_cast<uint32_t>(text.size());
    write_head(fd, head);
    os::write_all(fd, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// In the child: decodes the picture and writes it to `fd`; or returns why it can't.
Status decode_into(const HeifLibrary& heif, std::span<const uint8_t> bytes, uint64_t limit,
                   int fd) {
    std::unique_ptr<heif_context, ContextFree> ctx(heif.heif_context_alloc());
    if (!ctx) return Error{"out of memory", {}};
    heif.heif_context_set_maximum_image_size_limit(ctx.get(), HEIF_SIDE_LIMIT);
    heif_error e = heif.heif_context_read_from_memory_without_copy(ctx.get(), bytes.data(),
                                                                   bytes.size(), nullptr);
    if (e.code != heif_error_Ok) return Error{HEIF_UNREADABLE, {e.message}};
    heif_image_handle* raw_handle = nullptr;
    e = heif.heif_context_get_primary_image_handle(ctx.get(), &raw_handle);
    std::unique_ptr<heif_image_handle, HandleFree> handle(raw_handle);
    if (e.code != heif_error_Ok || !handle) return Error{HEIF_UNREADABLE, {e.message}};

    const int iw = heif.heif_image_handle_get_width(handle.get());
    const int ih = heif.heif_image_handle_get_height(handle.get());
    if (iw <= 0 || ih <= 0) return Error{HEIF_UNREADABLE, {"invalid picture size"}};
    const uint64_t w = static_cast<uint64_t>(iw), h = static_cast<uint64_t>(ih);
    if (Status s = check_picture_size(w, h, std::min(limit, PICTURE_SIZE_CAP)); !s)
        return s.error();

    // Grids and overlays are built at the sizes in their own data, which the handle's size does
    // not bound.
    Result<uint64_t> derived = heif_derived_pixels(bytes);
    if (!derived) return Error{HEIF_UNREADABLE, {derived.error().message}};
    if (*derived > limit / 4) {
        return Error{"Memory limit exceeded",
                     {"its grids and overlays need " + byte_size_text(*derived * 4) +
                      ", more than the limit of " + byte_size_text(limit)}};
    }

    // A coded stream larger than its picture (which libheif decodes all the same) runs out of
    // memory early rather than filling the whole allowance.
    os::allow_memory((w * h + *derived) * HEIF_CHILD_BYTES_PER_PIXEL + HEIF_CHILD_MEMORY_BASE);

    const bool av1 = is_av1(heif, bytes);
    if (!heif.heif_have_decoder_for_format(av1 ? heif_compression_AV1 : heif_compression_HEVC))
        return Error{no_decoder(av1 ? "AV1" : "HEVC"), {}};

    const bool alpha = heif.heif_image_handle_has_alpha_channel(handle.get());
    const bool deep = heif.heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
    const heif_chroma chroma =
        deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* raw_image = nullptr;
    e = heif.heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB, chroma, nullptr);
    std::unique_ptr<heif_image, ImageFree> image(raw_image);
    if (e.code == heif_error_Unsupported_feature && e.subcode == heif_suberror_Unsupported_codec)
        return Error{no_decoder(av1 ? "AV1" : "HEVC"), {e.message}};
    if (e.code != heif_error_Ok || !image) return Error{e.message, {}};

    const int ow = heif.heif_image_get_width(image.get(), heif_channel_interleaved);
    const int oh = heif.heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane =
        heif.heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || ow <= 0 || oh <= 0 || uint64_t(ow) > w || uint64_t(oh) > h)
        return Error{HEIF_UNREADABLE, {"decoded picture has another size"}};
    const int range =
        heif.heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
    const int shift = deep ? std::max(range - 8, 0) : 0;
    const int channels = alpha ? 4 : 3;
    const int sample_bytes = deep ? 2 : 1;
    const bool premultiplied = alpha && heif.heif_image_handle_is_premultiplied_alpha(handle.get());

    AnswerHead head;
    head.width = static_cast<uint32_t>(ow);
    head.height = static_cast<uint32_t>(oh);
    if (!container_turns(bytes)) head.orientation = exif_orientation_of(heif, handle.get());
    write_head(fd, head);
    std::vector<uint8_t> row(size_t{head.width} * 4);
    for (int y = 0; y < oh; ++y) {
        const uint8_t* src = plane + static_cast<ptrdiff_t>(stride) * y;
        uint8_t* dst = row.data();
        for (int x = 0; x < ow; ++x, dst += 4) {
            for (int c = 0; c < 4; ++c) {
                if (c == 3 && !alpha) {
                    dst[3] = 255;
                    continue;
                }
                const uint8_t* s = src + (x * channels + c) * sample_bytes;
                const uint32_t v = deep ? uint32_t{s[0]} | uint32_t{s[1]} << 8 : s[0];
                dst[c] = static_cast<uint8_t>(std::min<uint32_t>(v >> shift, 255));
            }
        }
        if (premultiplied) unpremultiply_pixels(row.data(), head.width);
        if (!os::write_all(fd, row)) break;  // this process gave up on it
    }
    return {};
}

// Here: the child's answer, checked as it arrives. A picture's memory is taken only once its
// head passed the size check, and filled no further than its size.
struct AnswerReader {
    uint64_t limit = 0;
    AnswerHead head;
    size_t head_bytes = 0;
    std::string text;
    DecodedPicture picture;
    size_t pixel_bytes = 0;

    bool take(std::span<const uint8_t> bytes) {
        if (head_bytes < sizeof head) {
            const size_t n = std::min(sizeof head - head_bytes, bytes.size());
            std::memcpy(reinterpret_cast<uint8_t*>(&head) + head_bytes, bytes.data(), n);
            head_bytes += n;
            bytes = bytes.subspan(n);
            if (head_bytes == sizeof head && !start()) return false;
        }
        if (bytes.empty()) return true;
        if (head.is_error) {
            if (bytes.size() > head.text_bytes - text.size()) return false;
            text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return true;
        }
        if (bytes.size() > pixel_bytes - picture.image.pixels.size()) return false;
        picture.image.pixels.insert(picture.image.pixels.end(), bytes.begin(), bytes.end());
        return true;
    }

    bool start() {
        if (head.is_error) return head.text_bytes <= ANSWER_TEXT_LIMIT;
        if (!check_picture_size(head.width, head.height, limit)) return false;
        if (head.orientation < 1 || head.orientation > 8) return false;
        picture.image = reserve_picture(head.width, head.height);
        picture.orientation = static_cast<uint16_t>(head.orientation);
        pixel_bytes = size_t{head.width} * head.height * 4;
        return true;
    }

    bool complete() const {
        if (head_bytes < sizeof head) return false;
        if (head.is_error) return text.size() == head.text_bytes && !text.empty();
        return picture.image.pixels.size() == pixel_bytes;
    }

    Error error() const {
        Error e;
        size_t at = 0;
        for (bool first = true; at < text.size(); first = false) {
            const size_t end = std::min(text.find('\0', at), text.size());
            (first ? e.message : e.causes.emplace_back()) = text.substr(at, end - at);
            at = end + 1;
        }
        return e;
    }
};

std::string seconds_text(std::chrono::milliseconds t) {
    return std::to_string(std::chrono::ceil<std::chrono::seconds>(t).count()) + " seconds";
}

}  // namespace

os::ChildLimits heif_child_limits(uint64_t limit) {
    return {limit / 4 * HEIF_CHILD_BYTES_PER_PIXEL + HEIF_CHILD_MEMORY_BASE,
            std::chrono::milliseconds(HEIF_CHILD_SECONDS_BASE * 1000 +
                                      limit * 1000 / HEIF_CHILD_BYTES_PER_SECOND)};
}

bool looks_like_heif(std::span<const uint8_t> bytes) {
    if (bytes.size() < 12) return false;
    const Result<HeifLibrary>& heif = heif_library();
    // Without libheif, any ISO container goes on to decode_heif, which says what is missing.
    if (!heif) return is_iso_container(bytes);
    return heif->heif_check_filetype(bytes.data(), 12) != heif_filetype_no;
}

Result<DecodedPicture> decode_heif(std::span<const uint8_t> bytes, uint64_t limit) {
    // Opened here, before the fork: the child loads nothing.
    const Result<HeifLibrary>& library = heif_library();
    if (!library) {
        return Error{no_decoder(major_brand_is_av1(bytes) ? "AV1" : "HEVC"),
                     {library.error().text()}};
    }
    const os::ChildLimits limits = heif_child_limits(limit);
    AnswerReader answer{limit, {}, 0, {}, {}, 0};
    const os::ChildOutcome run = os::run_in_child(
        [&](int fd) {
            if (Status s = decode_into(*library, bytes, limit, fd); !s) write_error(fd, s.error());
        },
        [&](std::span<const uint8_t> b) { return answer.take(b); }, limits);
    switch (run.end) {
        case os::ChildEnd::Finished:
        case os::ChildEnd::Refused:
            break;
        case os::ChildEnd::OutOfMemory:
            return Error{"Memory limit exceeded",
                         {"libheif needed more memory than a picture of its size may take"}};
        case os::ChildEnd::TimedOut:
            return Error{HEIF_UNREADABLE, {"libheif took more than " + seconds_text(limits.time)}};
        case os::ChildEnd::Stopped:
            return Error{HEIF_UNREADABLE, {"libheif stopped (" + run.detail + ")"}};
        case os::ChildEnd::NotStarted:
            return Error{"the HEIF decoder could not be started", {run.detail}};
    }
    if (run.end != os::ChildEnd::Finished || !answer.complete())
        return Error{HEIF_UNREADABLE, {"libheif gave a damaged answer"}};
    if (answer.head.is_error) return answer.error();
    return std::move(answer.picture);
}

}  // namespace ivelorn
