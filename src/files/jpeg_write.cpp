// write_jpeg:
// 1. libjpeg reports errors by calling error_exit, which must not return: ours longjmps back to
//    write_jpeg with the message, so no C++ object lives between setjmp and the jump.
// 2. The destination manager hands libjpeg's output buffer to the ByteSink whenever it fills.
// 3. Rows are converted from RGBA to RGB one at a time.
#include "files/jpeg_write.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ivelorn {
namespace {

constexpr int QUALITY = 92;
constexpr size_t OUT_CHUNK = 64 * 1024;

struct ErrorJump {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorJump*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

// Warnings are not failures; libjpeg would print them to stderr.
void on_message(j_common_ptr) {}

struct Destination {
    jpeg_destination_mgr mgr;
    ByteSink* sink;
    uint8_t chunk[OUT_CHUNK];
};

void dest_init(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->mgr.next_output_byte = d->chunk;
    d->mgr.free_in_buffer = OUT_CHUNK;
}

boolean dest_empty(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->sink->put(d->chunk, OUT_CHUNK);
    dest_init(cinfo);
    return TRUE;
}

void dest_term(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<Destination*>(cinfo->dest);
    d->sink->put(d->chunk, OUT_CHUNK - d->mgr.free_in_buffer);
}

// Everything libjpeg touches; returns false with e.message set when libjpeg gave up.
bool encode(const RgbaImage& image, ErrorJump& e, Destination& dest, uint8_t* row) {
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = on_error;
    e.mgr.output_message = on_message;
    if (setjmp(e.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    dest.mgr.init_destination = dest_init;
    dest.mgr.empty_output_buffer = dest_empty;
    dest.mgr.term_destination = dest_term;
    cinfo.dest = &dest.mgr;
    cinfo.image_width = image.width;
    cinfo.image_height = image.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, QUALITY, TRUE);
    for (int c = 0; c < cinfo.num_components; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.optimize_coding = FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t* src = image.pixel(0, cinfo.next_scanline);
        for (uint32_t x = 0; x < image.width; ++x) {
            row[x * 3] = src[x * 4];
            row[x * 3 + 1] = src[x * 4 + 1];
            row[x * 3 + 2] = src[x * 4 + 2];
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

Status write_jpeg(const RgbaImage& image, ByteSink& out) {
    ErrorJump e{};
    auto dest = std::make_unique<Destination>();
    dest->sink = &out;
    std::vector<uint8_t> row(size_t{image.width} * 3);
    if (!encode(image, e, *dest, row.data())) return Error{e.message, {}};
    return {};
}

}  // namespace ivelorn
