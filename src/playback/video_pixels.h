#pragma once
// Pixel storage of the software video path: buffers aligned to 64 bytes, and the "rgb0" to packed RGB8
// conversion.

#include <cstddef>
#include <cstdint>
#include <memory>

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

// Copies bytes 0, 1 and 2 of each of `pixels` 32-bit words into `rgb` (3 × pixels bytes); byte 3 is dropped.
void convert_rgb0_to_rgb(const std::uint8_t* rgb0, std::uint8_t* rgb, std::size_t pixels);

}  // namespace brisquelle
