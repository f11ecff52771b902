#pragma once
// Pixel storage of the software video path: buffers aligned to 64 bytes, and the one copy of each frame, from
// libmpv's "rgb0" words to the opaque RGBX words that the scene graph uploads as they are.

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

// Copies `pixels` 32-bit words from `rgb0` to `rgbx` (4 × pixels bytes each), bytes 0, 1 and 2 (red, green, blue)
// as they are and byte 3, which libmpv leaves undefined, set to 255.
void convert_rgb0_to_rgbx(const std::uint8_t* rgb0, std::uint8_t* rgbx, std::size_t pixels);

// Bytes 0, 1 and 2 of each of `pixels` 32-bit words ("rgb0" or RGBX), packed as 8-bit RGB (3 × pixels bytes),
// for the diagnostics that save and compare pictures.
std::vector<std::uint8_t> rgb_of_rgbx(const std::uint8_t* words, std::size_t pixels);

}  // namespace brisquelle
