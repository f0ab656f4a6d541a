// 1. Read the header with the APP1 segments kept; refuse a picture over the memory limit, and one
//    whose first scan the rest of the file is too short to fill.
// 2. Decode row by row into RGBA (CMYK rows are converted in place). The progress monitor counts
//    what each scan will cost as it begins and refuses a file whose scans go over the picture
//    far more often than any encoder makes them.
// libjpeg reports fatal errors through error_exit, which must not return: ours jumps back to the
// setjmp of run_jpeg, whose frame holds no object with a destructor.
#include "files/decoders/jpeg.h"

#include <cstdio>
// libjpeg's headers need FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>

#include "files/decoders/exif.h"

namespace ivelorn {
namespace {

struct JpegState {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // Coefficient visits of the scans begun so far, and what the picture allows.
    int scans_counted = 0;
    uint64_t scan_work = 0;
    uint64_t scan_work_limit = 0;
};

JpegState& state_of(j_common_ptr c) {
    // cinfo is the first member, so its address is the state's.
    return *reinterpret_cast<JpegState*>(c);
}

[[noreturn]] void on_error(j_common_ptr c) {
    JpegState& s = state_of(c);
    (*c->err->format_message)(c, s.message);
    std::longjmp(s.jump, 1);
}

// Warnings are quiet, except running out of data, at the end of the file or at a marker (the EOI
// that a cut-off file may still end with): such a file is refused rather than shown half grey.
void on_message(j_common_ptr c, int level) {
    if (level >= 0) return;
    if (c->err->msg_code == JWRN_JPEG_EOF || c->err->msg_code == JWRN_HIT_MARKER) on_error(c);
}

// The fewest bytes of Huffman-coded data that can fill the first scan, read with the header: each
// block of a sequential scan or of a first DC scan takes a code of one bit at least. (A scan of
// AC coefficients can end a run of thousands of blocks with one code, and arithmetic coding has
// no such floor: neither gives a bound.)
uint64_t first_scan_min_bytes(const jpeg_decompress_struct& cinfo) {
    if (cinfo.arith_code || (cinfo.progressive_mode && cinfo.Ss != 0)) return 0;
    uint64_t blocks = 0;
    if (cinfo.comps_in_scan == 1) {
        blocks = uint64_t{cinfo.cur_comp_info[0]->width_in_blocks} *
                 cinfo.cur_comp_info[0]->height_in_blocks;
    } else {
        const uint64_t mcu_w = uint64_t(cinfo.max_h_samp_factor) * DCTSIZE;
        const uint64_t mcu_h = uint64_t(cinfo.max_v_samp_factor) * DCTSIZE;
        const uint64_t mcus =
            (cinfo.image_width + mcu_w - 1) / mcu_w * ((cinfo.image_height + mcu_h - 1) / mcu_h);
        for (int i = 0; i < cinfo.comps_in_scan; ++i)
            blocks += mcus * uint64_t(cinfo.cur_comp_info[i]->h_samp_factor *
                                      cinfo.cur_comp_info[i]->v_samp_factor);
    }
    return blocks / 8;
}

// Called before each stretch of input is consumed: the first call of a scan comes after its
// header and before its data, so a scan over the budget is refused before it costs anything.
void on_progress(j_common_ptr c) {
    if (!c->is_decompressor) return;
    const auto* d = reinterpret_cast<j_decompress_ptr>(c);
    JpegState& s = state_of(c);
    if (d->input_scan_number == s.scans_counted) return;
    s.scans_counted = d->input_scan_number;
    if (s.scans_counted > JPEG_SCAN_LIMIT) {
        std::snprintf(s.message, sizeof s.message, "JPEG has more than %d scans", JPEG_SCAN_LIMIT);
        std::longjmp(s.jump, 1);
    }
    uint64_t blocks = 0;
    for (int i = 0; i < d->comps_in_scan; ++i)
        blocks +=
            uint64_t{d->cur_comp_info[i]->width_in_blocks} * d->cur_comp_info[i]->height_in_blocks;
    s.scan_work += blocks * static_cast<uint64_t>(std::max(d->Se - d->Ss + 1, 1));
    if (s.scan_work > s.scan_work_limit) {
        std::snprintf(s.message, sizeof s.message, "JPEG has too many scans for its size");
        std::longjmp(s.jump, 1);
    }
}

// The coefficient visits the scans of this picture may make.
uint64_t scan_work_limit(const jpeg_decompress_struct& cinfo) {
    uint64_t blocks = 0;
    for (int i = 0; i < cinfo.num_components; ++i)
        blocks +=
            uint64_t{cinfo.comp_info[i].width_in_blocks} * cinfo.comp_info[i].height_in_blocks;
    return std::max(blocks * DCTSIZE2 * JPEG_COEFFICIENT_PASSES, JPEG_SCAN_WORK_FLOOR);
}

uint16_t marker_orientation(const jpeg_decompress_struct& cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6) continue;
        if (std::memcmp(m->data, "Exif\0\0", 6) != 0) continue;
        return exif_orientation({m->data, m->data_length});
    }
    return 1;
}

// CMYK to RGB in place. Files written with an Adobe marker store the inks inverted, as nearly
// all CMYK JPEGs do; the rest store them plainly.
void cmyk_row_to_rgba(uint8_t* px, uint32_t width, bool inverted) {
    for (uint32_t x = 0; x < width; ++x, px += 4) {
        uint32_t c = px[0], m = px[1], y = px[2], k = px[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        px[0] = static_cast<uint8_t>(mul_div_255(c * k));
        px[1] = static_cast<uint8_t>(mul_div_255(m * k));
        px[2] = static_cast<uint8_t>(mul_div_255(y * k));
        px[3] = 255;
    }
}

// Refused: the size in out.image fails check_picture_size.
enum class Outcome { Ok, Failed, Refused };

// Everything that can jump happens here. `out` lives in the caller's frame, so a jump skips no
// destructor.
Outcome run_jpeg(JpegState& s, std::span<const uint8_t> jpeg, uint64_t limit, DecodedPicture& out) {
    if (setjmp(s.jump)) return Outcome::Failed;
    jpeg_mem_src(&s.cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&s.cinfo, TRUE);
    if (!check_picture_size(s.cinfo.image_width, s.cinfo.image_height, limit).ok()) {
        out.image.width = s.cinfo.image_width;
        out.image.height = s.cinfo.image_height;
        return Outcome::Refused;
    }
    // Refused before the picture's memory (or a progressive file's coefficients) is taken.
    if (s.cinfo.src->bytes_in_buffer < first_scan_min_bytes(s.cinfo)) {
        std::snprintf(s.message, sizeof s.message, "JPEG data too short for %u × %u pixels",
                      s.cinfo.image_width, s.cinfo.image_height);
        return Outcome::Failed;
    }
    s.scan_work_limit = scan_work_limit(s.cinfo);
    out.orientation = marker_orientation(s.cinfo);
    const bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
    s.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&s.cinfo);
    const uint32_t w = s.cinfo.output_width, h = s.cinfo.output_height;
    // Rows are appended as they decode, through one row of libjpeg's own memory: a file cut short
    // touches only the memory of the rows it holds.
    out.image = reserve_picture(w, h);
    JSAMPARRAY row = (*s.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.cinfo),
                                                  JPOOL_IMAGE, w * 4, 1);
    while (s.cinfo.output_scanline < h) {
        jpeg_read_scanlines(&s.cinfo, row, 1);
        if (cmyk) cmyk_row_to_rgba(row[0], w, s.cinfo.saw_Adobe_marker);
        out.image.pixels.insert(out.image.pixels.end(), row[0], row[0] + size_t{w} * 4);
    }
    jpeg_finish_decompress(&s.cinfo);
    return Outcome::Ok;
}

}  // namespace

Result<DecodedPicture> decode_jpeg(std::span<const uint8_t> jpeg, uint64_t limit) {
    JpegState s{};
    s.cinfo.err = jpeg_std_error(&s.err);
    s.err.error_exit = on_error;
    s.err.emit_message = on_message;
    jpeg_create_decompress(&s.cinfo);
    // Coefficient buffers of progressive files count against the same limit: past it libjpeg
    // fails instead of asking for more.
    s.cinfo.mem->max_memory_to_use = static_cast<long>(limit);
    s.progress.progress_monitor = on_progress;
    s.cinfo.progress = &s.progress;
    DecodedPicture out;
    const Outcome outcome = run_jpeg(s, jpeg, limit, out);
    jpeg_destroy_decompress(&s.cinfo);
    switch (outcome) {
        case Outcome::Ok:
            return out;
        case Outcome::Refused:
            return check_picture_size(out.image.width, out.image.height, limit).error();
        case Outcome::Failed:
            break;
    }
    return Error{s.message, {}};
}

}  // namespace ivelorn
