#include "playback/video_pixels.h"

#include <algorithm>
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
    const std::size_t rounded = std::max((size + kPixelAlignment - 1) / kPixelAlignment * kPixelAlignment,
                                         kPixelAlignment);
    void* p = std::aligned_alloc(kPixelAlignment, rounded);
    if (p == nullptr) throw std::bad_alloc();
    if (zeroed) std::memset(p, 0, rounded);
    return static_cast<std::uint8_t*>(p);
}
}  // namespace

PixelBuffer::PixelBuffer(std::size_t size, bool zeroed)
    : bytes_(allocate(size, zeroed)), size_(size), capacity_(size) {}

PixelBuffer::PixelBuffer(std::size_t size) : PixelBuffer(size, true) {}

PixelBuffer PixelBuffer::for_overwrite(std::size_t size) { return PixelBuffer(size, false); }

void PixelBuffer::resize(std::size_t size) {
    if (size <= capacity_) {
        if (size > size_) std::memset(bytes_.get() + size_, 0, size - size_);
        size_ = size;
        return;
    }
    std::unique_ptr<std::uint8_t[], Free> grown(allocate(size, true));
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    size_ = capacity_ = size;
}

static_assert(std::endian::native == std::endian::little, "the word packing below assumes little-endian");

namespace {

// Four pixels at a time: three 32-bit stores of packed bytes, which the compiler keeps in registers.
void convert_words(const std::uint8_t* rgb0, std::uint8_t* rgb, std::size_t pixels) {
    std::size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        std::uint32_t w[4];
        std::memcpy(w, rgb0 + 4 * i, 16);
        const std::uint32_t a = (w[0] & 0x00FFFFFFu) | (w[1] << 24);
        const std::uint32_t b = ((w[1] >> 8) & 0x0000FFFFu) | (w[2] << 16);
        const std::uint32_t c = ((w[2] >> 16) & 0x000000FFu) | (w[3] << 8);
        std::memcpy(rgb + 3 * i, &a, 4);
        std::memcpy(rgb + 3 * i + 4, &b, 4);
        std::memcpy(rgb + 3 * i + 8, &c, 4);
    }
    for (; i < pixels; ++i) {
        rgb[3 * i] = rgb0[4 * i];
        rgb[3 * i + 1] = rgb0[4 * i + 1];
        rgb[3 * i + 2] = rgb0[4 * i + 2];
    }
}

#if defined(__x86_64__)
// Sixteen pixels at a time: a byte shuffle drops each padding byte, and three 16-byte stores write the 48 bytes.
[[gnu::target("ssse3")]] void convert_shuffled(const std::uint8_t* rgb0, std::uint8_t* rgb, std::size_t pixels) {
    const __m128i drop_padding = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        const auto* in = reinterpret_cast<const __m128i*>(rgb0 + 4 * i);
        const __m128i p0 = _mm_shuffle_epi8(_mm_loadu_si128(in), drop_padding);
        const __m128i p1 = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), drop_padding);
        const __m128i p2 = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), drop_padding);
        const __m128i p3 = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), drop_padding);
        auto* out = reinterpret_cast<__m128i*>(rgb + 3 * i);
        _mm_storeu_si128(out, _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8)));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4)));
    }
    convert_words(rgb0 + 4 * i, rgb + 3 * i, pixels - i);
}
#endif

}  // namespace

void convert_rgb0_to_rgb(const std::uint8_t* rgb0, std::uint8_t* rgb, std::size_t pixels) {
#if defined(__x86_64__)
    static const bool has_ssse3 = __builtin_cpu_supports("ssse3");
    if (has_ssse3) return convert_shuffled(rgb0, rgb, pixels);
#endif
    convert_words(rgb0, rgb, pixels);
}

}  // namespace brisquelle
