// encode_png:
// 1. Check the size; the raw data is width x height x 4 bytes.
// 2. Filter every row (filter_row_adaptive), as the row source hands it over, into one buffer of
//    height x (1 + 4 x width) bytes.
// 3. Compress it as one zlib stream with libdeflate at level 1; libdeflate writes a block stored
//    whenever that is smaller than its compressed form.
// 4. Write the signature, IHDR, the stream in IDAT chunks of at most 2^31 - 1 bytes (one unless
//    the stream is larger) and IEND.
#include "files/png_encode.h"

#include <libdeflate.h>
#include <sys/mman.h>

#include <cstring>
#include <limits>
#include <memory>

#include "files/png_filter.h"

namespace ivelorn {

namespace {

constexpr size_t MAX_CHUNK = 2147483647;

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    out.insert(out.end(), b, b + 4);
}

void put_chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t len) {
    put_u32(out, static_cast<uint32_t>(len));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (len) out.insert(out.end(), data, data + len);
    put_u32(out, libdeflate_crc32(0, out.data() + start, len + 4));
}

// A large scratch buffer straight from mmap, backed by transparent huge pages where the system
// allows: first-touch page faults of 4 KiB pages were a fifth of the encoder's time on big
// layers. Contents start undefined (zero in practice).
class BigBuffer {
  public:
    explicit BigBuffer(size_t len) {
        constexpr size_t HUGE = size_t{2} << 20;
        if (len < HUGE) {  // small pictures (previews, thumbnails) come from the heap
            heap_.reset(new (std::nothrow) uint8_t[len ? len : 1]);
            data_ = heap_.get();
            return;
        }
        map_len_ = (len + 2 * HUGE - 1) / HUGE * HUGE;
        void* p =
            ::mmap(nullptr, map_len_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            map_len_ = 0;
            return;
        }
        map_ = static_cast<uint8_t*>(p);
        const uintptr_t a = reinterpret_cast<uintptr_t>(map_);
        data_ = map_ + ((HUGE - a % HUGE) % HUGE);
        ::madvise(data_, len, MADV_HUGEPAGE);
    }
    BigBuffer(const BigBuffer&) = delete;
    BigBuffer& operator=(const BigBuffer&) = delete;
    ~BigBuffer() { release(); }
    void release() {
        if (map_) ::munmap(map_, map_len_);
        heap_.reset();
        map_ = data_ = nullptr;
    }
    uint8_t* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

  private:
    std::unique_ptr<uint8_t[]> heap_;
    uint8_t* map_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t map_len_ = 0;
};

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor per thread: allocating one costs more than compressing a small preview.
libdeflate_compressor* thread_compressor() {
    thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> c(
        libdeflate_alloc_compressor(1));
    return c.get();
}

}  // namespace

Result<std::vector<uint8_t>> encode_png(uint32_t width, uint32_t height,
                                        std::span<const uint8_t> rgba) {
    if (width == 0 || height == 0) return Error{"invalid image dimensions", {}};
    const size_t stride = size_t{width} * 4;
    if (rgba.size() / stride != height || rgba.size() % stride != 0)
        return Error{"image data does not match its dimensions", {}};
    return encode_png_rows(width, height,
                           [&](uint32_t y) { return rgba.data() + size_t{y} * stride; });
}

Result<std::vector<uint8_t>> encode_png_rows(
    uint32_t width, uint32_t height, const std::function<const uint8_t*(uint32_t y)>& row_at) {
    if (width == 0 || height == 0) return Error{"invalid image dimensions", {}};
    const size_t stride = size_t{width} * 4;

    const size_t filtered_len = height * (stride + 1);
    BigBuffer filtered(filtered_len);
    std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[stride * 4]);
    std::unique_ptr<uint8_t[]> zero_row(new (std::nothrow) uint8_t[stride]());
    if (!filtered || !scratch || !zero_row) return Error{"out of memory", {}};
    const uint8_t* prev = zero_row.get();
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = row_at(y);
        filter_row_adaptive(row, prev, stride, filtered.get() + size_t{y} * (stride + 1),
                            scratch.get());
        prev = row;
    }
    scratch.reset();
    zero_row.reset();

    libdeflate_compressor* comp = thread_compressor();
    if (!comp) return Error{"out of memory", {}};
    const size_t bound = libdeflate_zlib_compress_bound(comp, filtered_len);
    BigBuffer z(bound);
    if (!z) return Error{"out of memory", {}};
    const size_t zlen =
        libdeflate_zlib_compress(comp, filtered.get(), filtered_len, z.get(), bound);
    if (zlen == 0) return Error{"png compression failed", {}};
    filtered.release();

    std::vector<uint8_t> out;
    out.reserve(8 + 25 + zlen + 12 * (zlen / MAX_CHUNK + 1) + 12);
    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.insert(out.end(), signature, signature + 8);
    uint8_t ihdr[13];
    const uint32_t dims[2] = {width, height};
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 4; ++j) ihdr[k * 4 + j] = static_cast<uint8_t>(dims[k] >> (24 - 8 * j));
    ihdr[8] = 8;   // bit depth
    ihdr[9] = 6;   // colour type RGBA
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering
    ihdr[12] = 0;  // no interlacing
    put_chunk(out, "IHDR", ihdr, sizeof ihdr);
    for (size_t off = 0; off < zlen; off += MAX_CHUNK)
        put_chunk(out, "IDAT", z.get() + off, std::min(MAX_CHUNK, zlen - off));
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

Result<std::vector<uint8_t>> encode_png(const RgbaImage& image) {
    return encode_png(image.width, image.height, image.pixels);
}

}  // namespace ivelorn
