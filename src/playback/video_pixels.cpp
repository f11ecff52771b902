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

static_assert(std::endian::native == std::endian::little, "the word masks below assume little-endian");

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;  // byte 3 of a little-endian word

#if defined(__x86_64__)
// Sixteen pixels per two 32-byte loads and stores.
[[gnu::target("avx2")]] std::size_t convert_wide(const std::uint8_t* rgb0, std::uint8_t* rgbx, std::size_t pixels) {
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kOpaque));
    std::size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        const auto* in = reinterpret_cast<const __m256i*>(rgb0 + 4 * i);
        auto* out = reinterpret_cast<__m256i*>(rgbx + 4 * i);
        const __m256i a = _mm256_loadu_si256(in), b = _mm256_loadu_si256(in + 1);
        _mm256_storeu_si256(out, _mm256_or_si256(a, opaque));
        _mm256_storeu_si256(out + 1, _mm256_or_si256(b, opaque));
    }
    return i;
}
#endif

}  // namespace

void convert_rgb0_to_rgbx(const std::uint8_t* rgb0, std::uint8_t* rgbx, std::size_t pixels) {
    std::size_t i = 0;
#if defined(__x86_64__)
    static const bool has_avx2 = __builtin_cpu_supports("avx2");
    if (has_avx2) i = convert_wide(rgb0, rgbx, pixels);
    // Four pixels per 16-byte load and store.
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    for (; i + 4 <= pixels; i += 4) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb0 + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rgbx + 4 * i), _mm_or_si128(words, opaque));
    }
#endif
    for (; i < pixels; ++i) {
        std::uint32_t word;
        std::memcpy(&word, rgb0 + 4 * i, 4);
        word |= kOpaque;
        std::memcpy(rgbx + 4 * i, &word, 4);
    }
}

std::vector<std::uint8_t> rgb_of_rgbx(const std::uint8_t* words, std::size_t pixels) {
    std::vector<std::uint8_t> rgb(3 * pixels);
    for (std::size_t p = 0; p < pixels; ++p) std::copy_n(words + 4 * p, 3, rgb.data() + 3 * p);
    return rgb;
}

}  // namespace brisquelle
