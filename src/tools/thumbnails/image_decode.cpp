/*
 * Turns untrusted picture bytes into a packed RGBA image that fits a box. The leading bytes choose
 * the format, Qt is then held to that one decoder, and the size it reports is checked against the
 * side and memory limits before pixels are decoded. The result is copied out of Qt's layout and
 * resampled if the rule asks for it. Thumbnails and logos share this path and differ in their
 * budget, box, enlargement and error text.
 */
#include "tools/thumbnails/image_decode.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <fmt/format.h>

#include "platform/files.h"

namespace brisquelle {
namespace {

// substr clamps to the available length, so input shorter than the prefix compares unequal instead
// of failing.
bool starts_with(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

const char* qt_format_name(ThumbnailFormat format) {
    switch (format) {
        case ThumbnailFormat::Png: return "png";
        case ThumbnailFormat::Jpeg: return "jpeg";
        case ThumbnailFormat::WebP: return "webp";
    }
    return "";
}

constexpr std::string_view kCorrupt = "Données d’image corrompues ou tronquées";

Error decoder_error(const QImageReader& reader) {
    switch (reader.error()) {
        case QImageReader::UnsupportedFormatError:
            return error("Décodeur d’image indisponible pour ce format");
        case QImageReader::DeviceError:
        case QImageReader::FileNotFoundError:
            return error("Lecture des données d’image impossible");
        case QImageReader::InvalidDataError:
        case QImageReader::UnknownError:
            break;
    }
    return error(std::string(kCorrupt));
}

// Bytes of a picture in the decoder's own layout, rows padded to 32 bits as QImage keeps them.
std::uint64_t decoder_picture_bytes(QSize size, QImage::Format format) {
    // An unknown pixel format is counted as 32 bits per pixel. Rounding up to whole 32-bit words
    // matters for narrower pixels: 5 pixels of 24 bits are 120 bits, which (120 + 31) / 32 * 4
    // turns into 16 bytes, not 15.
    const int depth = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const std::uint64_t row = (static_cast<std::uint64_t>(size.width()) * std::max(depth, 1) + 31) / 32 * 4;
    return row * static_cast<std::uint64_t>(size.height());
}

DecodedImage packed_rgba(const QImage& decoded) {
    const QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
    DecodedImage image{static_cast<std::uint32_t>(rgba.width()), static_cast<std::uint32_t>(rgba.height()), {}};
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    image.rgba.resize(row * image.height);
    // Rows are copied one at a time through constScanLine, so the packed result does not depend on
    // how QImage lays out its lines.
    for (std::uint32_t y = 0; y < image.height; ++y) {
        std::memcpy(image.rgba.data() + y * row, rgba.constScanLine(static_cast<int>(y)), row);
    }
    return image;
}

}  // namespace

std::optional<ImageSignature> recognise_image_signature(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv)) return ImageSignature::Png;
    if (starts_with(bytes, "\xff\xd8\xff"sv)) return ImageSignature::Jpeg;
    // RIFF is a container shared with other media such as WAV, so the tag at offset 8 decides. The
    // length test comes first because substr throws when its start lies past the end.
    if (bytes.size() >= 12 && starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") return ImageSignature::WebP;
    if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return ImageSignature::Gif;
    if (starts_with(bytes, "BM")) return ImageSignature::Bmp;
    // The sv suffix keeps the embedded NUL bytes. As a plain C string, "MM\0*" would shrink to
    // "MM" and match far more input.
    if (starts_with(bytes, "II*\0"sv) || starts_with(bytes, "MM\0*"sv)) return ImageSignature::Tiff;
    if (starts_with(bytes, "\0\0\1\0"sv) || starts_with(bytes, "\0\0\2\0"sv)) return ImageSignature::Icon;
    if (bytes.size() >= 12 && bytes.substr(4, 4) == "ftyp") {
        static constexpr std::array kBrands{"avif"sv, "avis"sv, "heic"sv, "heix"sv, "mif1"sv, "msf1"sv};
        // A brand outside the list, such as "isom" for ordinary video, falls through and normally
        // ends as unrecognised.
        for (const auto brand : kBrands) {
            if (bytes.substr(8, 4) == brand) return ImageSignature::IsoMedia;
        }
    }
    if (starts_with(bytes, "\xff\x0a"sv) || starts_with(bytes, "\0\0\0\x0cJXL \r\n\x87\n"sv)) return ImageSignature::JpegXl;
    if (starts_with(bytes, "qoif")) return ImageSignature::Qoi;
    if (starts_with(bytes, "8BPS")) return ImageSignature::Photoshop;
    return std::nullopt;
}

std::optional<ThumbnailFormat> decodable_format(ImageSignature signature) {
    switch (signature) {
        case ImageSignature::Png: return ThumbnailFormat::Png;
        case ImageSignature::Jpeg: return ThumbnailFormat::Jpeg;
        case ImageSignature::WebP: return ThumbnailFormat::WebP;
        // A signature added to the enum lands here and counts as recognised but not decodable
        // until it gets its own case.
        default: return std::nullopt;
    }
}

Result<DecodedPicture> decode_image_bytes(std::string_view bytes, const DecodeRule& rule) {
    const auto signature = recognise_image_signature(bytes);
    if (!signature) return error("Format d’image non reconnu");
    const auto format = decodable_format(*signature);
    if (!format) return error(std::string(rule.unsupported_message));

    // fromRawData does not copy, so the caller's bytes must stay valid until the reader has
    // finished.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, qt_format_name(*format));
    // With both kinds of detection off, Qt cannot switch to another decoder than the one named
    // from the signature.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    // Qt takes this limit in whole MiB: 67,108,864 >> 20 is 64. A budget below 1 MiB would give 0,
    // which Qt reads as no limit.
    reader.setAllocationLimit(static_cast<int>(rule.budget_bytes >> 20));
    if (!reader.canRead()) return decoder_error(reader);

    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return error(std::string(kCorrupt));
    if (size.width() > static_cast<int>(kDecodeSideLimit) || size.height() > static_cast<int>(kDecodeSideLimit)) {
        return error(fmt::format("Image trop grande : {}×{} pixels (au plus {}×{})", size.width(), size.height(),
                                 kDecodeSideLimit, kDecodeSideLimit));
    }
    // The side limit alone does not bound memory. 4096×4096 at 32 bits per pixel needs exactly
    // 67,108,864 bytes and just fits the thumbnail budget, but at 64 bits it needs twice that. The
    // smaller logo budget admits 4096×2048 at 32 bits.
    const std::uint64_t needed = decoder_picture_bytes(size, reader.imageFormat());
    if (needed > rule.budget_bytes) {
        return error(fmt::format("Image trop lourde à décoder : {} octets (au plus {})", needed, rule.budget_bytes));
    }

    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull()) return decoder_error(reader);
    DecodedImage image = packed_rgba(decoded);
    const PictureSize original{image.width, image.height};
    // A 48×24 logo is enlarged by min(96 / 48, 96 / 24) = 2 to 96×48. A 480×360 thumbnail already
    // fits its box and keeps its size, while 1280×720 is halved to 640×360.
    if (rule.enlarge || original.width > rule.box.width || original.height > rule.box.height) {
        image = box_resample(image, fit_into_box(original, rule.box));
    }
    return DecodedPicture{*format, std::move(image)};
}

Result<DecodedPicture> decode_thumbnail(const std::filesystem::path& path) {
    // Reading one byte past the limit tells a file of exactly 1,048,576 bytes, which is allowed,
    // from a longer one.
    auto bytes = read_file_prefix(path, kThumbnailFileLimit + 1);
    if (!bytes) return std::move(bytes).error();
    if (bytes->size() > kThumbnailFileLimit) return error("Miniature trop volumineuse");
    return decode_image_bytes(*bytes, {kThumbnailDecodeBudget, kThumbnailBox, false,
                                       "Format de miniature non pris en charge"});
}

Result<DecodedImage> decode_channel_logo(std::string_view bytes) {
    if (bytes.size() > kThumbnailFileLimit) return error("Logo trop volumineux");
    auto picture = decode_image_bytes(bytes, {kLogoDecodeBudget, kLogoBox, true, "Format de logo refusé"});
    if (!picture) return std::move(picture).error();
    return std::move(picture->image);
}

}  // namespace brisquelle
