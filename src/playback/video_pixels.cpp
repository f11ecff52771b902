/*
 * Provides aligned pixel storage and the conversions from libmpv's word order. PixelBuffer owns
 * its bytes and PixelBufferPool recycles shared ones. The in-place conversion handles blocks of
 * eight pixels with AVX2 where the processor has it, and a scalar loop finishes the rest, or does
 * it all elsewhere.
 */
#include "playback/video_pixels.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace brisquelle {

void PixelBuffer::Free::operator()(std::uint8_t* p) const { std::free(p); }

namespace {
std::uint8_t* allocate(std::size_t size, bool zeroed) {
    // aligned_alloc is given a multiple of the alignment: 100 bytes become 128, and 0 becomes 64,
    // so an empty buffer still has storage.
    const std::size_t rounded = std::max((size + kPixelAlignment - 1) / kPixelAlignment * kPixelAlignment,
                                         kPixelAlignment);
    void* p = std::aligned_alloc(kPixelAlignment, rounded);
    if (p == nullptr) throw std::bad_alloc();
    if (zeroed) std::memset(p, 0, rounded);
    return static_cast<std::uint8_t*>(p);
}
}  // namespace

// The capacity is the requested size, not the rounded one, so growth past it reallocates even
// where the rounding left room.
PixelBuffer::PixelBuffer(std::size_t size, bool zeroed)
    : bytes_(allocate(size, zeroed)), size_(size), capacity_(size) {}

PixelBuffer::PixelBuffer(std::size_t size) : PixelBuffer(size, true) {}

PixelBuffer PixelBuffer::for_overwrite(std::size_t size) { return PixelBuffer(size, false); }

void PixelBuffer::resize(std::size_t size) {
    if (size <= capacity_) {
        // Bytes beyond the current size may hold old content. After shrinking from 100 to 40,
        // growing to 80 clears bytes 40 to 79.
        if (size > size_) std::memset(bytes_.get() + size_, 0, size - size_);
        size_ = size;
        return;
    }
    // The new block is obtained before the old one is released, so a failed allocation leaves the
    // buffer unchanged. Growth invalidates pointers taken from data().
    std::unique_ptr<std::uint8_t[], Free> grown(allocate(size, true));
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    size_ = capacity_ = size;
}

std::shared_ptr<PixelBuffer> PixelBufferPool::take(std::size_t size) {
    for (auto& buffer : kept_) {
        // Only this pool can share a buffer that it alone holds: once the count is 1 it stays 1 here. The fence
        // orders the last holder's reads, released with its reference, before the writes into the buffer.
        if (buffer.use_count() != 1) continue;
        std::atomic_thread_fence(std::memory_order_acquire);
        buffer->resize(size);
        // Returning a copy raises the count to 2, which makes later calls pass over this buffer
        // until its holders let go.
        return buffer;
    }
    auto fresh = std::make_shared<PixelBuffer>(PixelBuffer::for_overwrite(size));
    // Once the pool is full, a further buffer is handed out unkept and freed with its last holder.
    if (kept_.size() < kKept) kept_.push_back(fresh);
    return fresh;
}

static_assert(std::endian::native == std::endian::little, "the word masks below assume little-endian");

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;  // byte 3 of a little-endian word

// 0xXXBBGGRR (bytes red, green, blue, undefined) to 0xffRRGGBB.
constexpr std::uint32_t rgb32_of_rgb0(std::uint32_t word) {
    // For 0x00332211, red 0x11 moves up to bits 16 to 23, green 0x22 stays, and blue 0x33 comes
    // down to the low byte, giving 0xFF112233.
    return kOpaque | (word & 0xFF) << 16 | (word & 0xFF00) | (word >> 16 & 0xFF);
}
static_assert(rgb32_of_rgb0(0x00332211u) == 0xFF112233u);

#if defined(__x86_64__)
// Eight pixels per 32-byte load, byte shuffle and store.
[[gnu::target("avx2")]] std::size_t rgb0_to_rgb32_wide(std::uint8_t* words, std::size_t pixels) {
    // The shuffle works within each 16-byte half, hence the repeated indices, and an index of -1
    // yields zero, which the OR then fills with 255.
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kOpaque));
    // Within each word, bytes 2, 1, 0 move to 0, 1, 2; byte 3 is dropped for the opaque byte.
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1,  //
                                           2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
    std::size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        auto* at = reinterpret_cast<__m256i*>(words + 4 * i);
        _mm256_storeu_si256(at, _mm256_or_si256(_mm256_shuffle_epi8(_mm256_loadu_si256(at), order), opaque));
    }
    // Returns the pixels done, a multiple of eight: for 20 it is 16, and the caller converts the
    // last 4.
    return i;
}
#endif

std::vector<std::uint8_t> packed_rgb(const std::uint8_t* words, std::size_t pixels, int red, int green, int blue) {
    std::vector<std::uint8_t> rgb(3 * pixels);
    for (std::size_t p = 0; p < pixels; ++p) {
        rgb[3 * p] = words[4 * p + red];
        rgb[3 * p + 1] = words[4 * p + green];
        rgb[3 * p + 2] = words[4 * p + blue];
    }
    return rgb;
}

}  // namespace

void rgb0_to_rgb32_in_place(std::uint8_t* words, std::size_t pixels) {
    std::size_t i = 0;
#if defined(__x86_64__)
    // The wide routine uses AVX2 instructions whatever the build's baseline, so it may run only
    // after this check, made once per process.
    static const bool has_avx2 = __builtin_cpu_supports("avx2");
    if (has_avx2) i = rgb0_to_rgb32_wide(words, pixels);
#endif
    for (; i < pixels; ++i) {
        std::uint32_t word;
        // Copying through memcpy avoids any alignment or aliasing demand on the byte pointer.
        std::memcpy(&word, words + 4 * i, 4);
        word = rgb32_of_rgb0(word);
        std::memcpy(words + 4 * i, &word, 4);
    }
}

std::vector<std::uint8_t> rgb_of_rgb0(const std::uint8_t* words, std::size_t pixels) {
    return packed_rgb(words, pixels, 0, 1, 2);
}

std::vector<std::uint8_t> rgb_of_rgb32(const std::uint8_t* words, std::size_t pixels) {
    return packed_rgb(words, pixels, 2, 1, 0);
}

}  // namespace brisquelle
