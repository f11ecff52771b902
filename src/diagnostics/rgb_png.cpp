/*
 * Turns packed RGB pixels into PNG bytes held in memory, and an image file into decoded pixels
 * under a size rule of its own. Both directions hand failures back as a Result error.
 */
#include "diagnostics/rgb_png.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include "platform/files.h"
#include "tools/thumbnails/image_decode.h"

namespace brisquelle {
namespace {

// Screenshots of several screens are large: up to the decoder's side limit, 8 bytes per pixel at most.
constexpr std::uint64_t kComparisonFileLimit = 268'435'456;  // 256 MiB
constexpr DecodeRule kComparisonRule{std::uint64_t{kDecodeSideLimit} * kDecodeSideLimit * 8,
                                     {kDecodeSideLimit, kDecodeSideLimit}, false,
                                     "Format d’image non pris en charge (PNG, JPEG ou WebP)"};

}  // namespace

Result<std::string> encode_rgb_png(const RgbImage& image) {
    // The QImage borrows the pixels without copying them, so `image` must stay alive until the
    // write ends. The row length is given because QImage otherwise expects rows padded to 4 bytes:
    // a width of 5 gives 15 bytes here, not 16.
    const QImage wrapped(image.rgb.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                         static_cast<qsizetype>(image.width) * 3, QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    QImageWriter writer(&device, "png");
    if (!writer.write(wrapped)) return error(writer.errorString().toStdString());
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

Result<DecodedImage> decode_comparison_image(const std::filesystem::path& path) {
    // Asking for one byte beyond the limit tells a file of exactly 256 MiB, which is accepted,
    // from a longer one.
    auto bytes = read_file_prefix(path, kComparisonFileLimit + 1);
    if (!bytes) return std::move(bytes).error();
    if (bytes->size() > kComparisonFileLimit) return error("Image trop volumineuse");
    auto decoded = decode_image_bytes(*bytes, kComparisonRule);
    if (!decoded) return std::move(decoded).error();
    return std::move(decoded->image);
}

}  // namespace brisquelle
