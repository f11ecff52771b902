#pragma once
// Decoding of thumbnails and channel logos: the format comes from the leading bytes only, decoding is bounded
// in size and memory, and the picture is fitted into a box and returned as RGBA.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "tools/thumbnails/box_scale.h"
#include "tools/thumbnails/thumbnail_types.h"

namespace brisquelle {

inline constexpr std::uint64_t kThumbnailFileLimit = 1'048'576;      // downloads, cache files and logos
inline constexpr std::uint32_t kDecodeSideLimit = 4096;              // pixels, each side
inline constexpr std::uint64_t kThumbnailDecodeBudget = 67'108'864;  // 64 MiB
inline constexpr std::uint64_t kLogoDecodeBudget = 33'554'432;       // 32 MiB
inline constexpr PictureSize kThumbnailBox{640, 360};
inline constexpr PictureSize kLogoBox{96, 96};

// Image formats told apart by their signatures. Only the first three are decoded.
enum class ImageSignature { Png, Jpeg, WebP, Gif, Bmp, Tiff, Icon, IsoMedia, JpegXl, Qoi, Photoshop };

std::optional<ImageSignature> recognise_image_signature(std::string_view bytes);
// The signature of a decodable format as a ThumbnailFormat; nullopt for the others.
std::optional<ThumbnailFormat> decodable_format(ImageSignature signature);

struct DecodeRule {
    std::uint64_t budget_bytes;             // the decoded picture in the decoder's own pixel layout
    PictureSize box;                        // the result fits in it, proportions kept
    bool enlarge;                           // smaller pictures are scaled up to the box as well
    std::string_view unsupported_message;   // for a recognised format other than PNG, JPEG and WebP
};

struct DecodedPicture {
    ThumbnailFormat format;
    DecodedImage image;
};

// Decodes bytes under the rule (the caller has checked their length). Errors are French texts.
Result<DecodedPicture> decode_image_bytes(std::string_view bytes, const DecodeRule& rule);

// A cache file or a downloaded thumbnail: at most 1 MiB, fitted into 640 × 360 (never enlarged).
Result<DecodedPicture> decode_thumbnail(const std::filesystem::path& path);

// A downloaded logo: at most 1 MiB, always scaled to fit 96 × 96.
Result<DecodedImage> decode_channel_logo(std::string_view bytes);

}  // namespace brisquelle
