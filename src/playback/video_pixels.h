#pragma once
// Pixel storage of the software video path: buffers aligned to 64 bytes, and the one pass over each frame, which
// turns libmpv's "rgb0" words in place into the opaque 0xffRRGGBB words (QImage::Format_RGB32) that the window's
// renderers take as they are.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace brisquelle {

inline constexpr std::size_t kPixelAlignment = 64;

// A byte buffer whose start is aligned to 64 bytes; its content is zero when made, unless made by
// `for_overwrite`. Move-only.
class PixelBuffer {
public:
    PixelBuffer() = default;
    explicit PixelBuffer(std::size_t size);
    // Content left unset, for a buffer that is written whole at once (a conversion's output).
    static PixelBuffer for_overwrite(std::size_t size);
    PixelBuffer(PixelBuffer&&) noexcept = default;
    PixelBuffer& operator=(PixelBuffer&&) noexcept = default;

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

    // New bytes are zero; shrinking keeps the storage. Keeps the content up to the smaller size.
    void resize(std::size_t size);

private:
    PixelBuffer(std::size_t size, bool zeroed);
    struct Free {
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t[], Free> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The frame buffers of one render thread, used again once no frame holds them: a frame's pixels stay with the
// window until the next one replaces them, and a new buffer per frame would cost the system's page mapping of
// every byte at each frame. Not thread-safe: the render thread's own; the buffers it hands out go anywhere.
class PixelBufferPool {
public:
    // A buffer of `size` bytes, its content left unset, that no one else holds; at most `kKept` are kept for
    // later frames.
    std::shared_ptr<PixelBuffer> take(std::size_t size);

    static constexpr std::size_t kKept = 4;

private:
    std::vector<std::shared_ptr<PixelBuffer>> kept_;
};

// Rewrites `pixels` 32-bit words in place from "rgb0" (bytes red, green, blue, undefined) to the little-endian
// 0xffRRGGBB words of QImage::Format_RGB32 (bytes blue, green, red, 255).
void rgb0_to_rgb32_in_place(std::uint8_t* words, std::size_t pixels);

// `pixels` 32-bit words packed as 8-bit RGB (3 × pixels bytes), for the diagnostics that save and compare
// pictures: from "rgb0" words (bytes 0, 1, 2), and from Format_RGB32 words (bytes 2, 1, 0).
std::vector<std::uint8_t> rgb_of_rgb0(const std::uint8_t* words, std::size_t pixels);
std::vector<std::uint8_t> rgb_of_rgb32(const std::uint8_t* words, std::size_t pixels);

}  // namespace brisquelle
