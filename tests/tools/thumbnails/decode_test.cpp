/*
 * Follows a picture from encoded bytes to scaled RGBA: finding the format, enforcing limits,
 * fitting the size into a box and averaging pixels. The scaling arithmetic is checked on tiny
 * hand-made images with exact values, the decoding on generated pictures by size, format and full
 * error text. The two entry points at the end combine these steps with their own limits and
 * messages.
 */
#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "pictures.h"
#include "tools/thumbnails/box_scale.h"
#include "tools/thumbnails/image_decode.h"

namespace {

using namespace brisquelle;
using thumbnail_tests::encoded_picture;

// Repeats one pixel, so rgba must hold exactly four bytes for the buffer to match the size.
DecodedImage solid(std::uint32_t width, std::uint32_t height, std::initializer_list<std::uint8_t> rgba) {
    DecodedImage image{width, height, {}};
    for (std::uint32_t i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), rgba);
    return image;
}

TEST(FitIntoBox, KeepsProportionsAndRoundsHalvesAway) {
    struct Case {
        PictureSize source, box, expected;
    };
    // The tighter side sets the scale. For 700×100 it is 640 ÷ 700, and the height of 91.43 rounds
    // to 91. For 4096×1 the height would round to 0 and is held at 1. The 32×32 row shows that the
    // fit itself enlarges.
    const Case cases[] = {
        {{1280, 720}, kThumbnailBox, {640, 360}}, {{1000, 1000}, kThumbnailBox, {360, 360}},
        {{700, 100}, kThumbnailBox, {640, 91}},   {{400, 200}, kLogoBox, {96, 48}},
        {{32, 32}, kLogoBox, {96, 96}},           {{4096, 1}, kLogoBox, {96, 1}},
        {{3, 2}, {2, 2}, {2, 1}},  // 1.3333 rounds down, 0.6667 up: neither side drops to 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fit_into_box(c.source, c.box), c.expected) << c.source.width << "×" << c.source.height;
    }
}

TEST(BoxResample, AveragesCoveredAreaWhenShrinkingAndEnlarging) {
    // Two 2 × 2 blocks side by side: each output pixel is the mean of its block.
    DecodedImage blocks{4, 2, {}};
    // The means are (0 + 100 + 0 + 100) ÷ 4 = 50 for red, (200 + 200) ÷ 4 = 100 for green and 40 ÷
    // 4 = 10 for blue.
    const std::uint8_t left[4][4] = {{0, 0, 0, 255}, {100, 0, 0, 255}, {0, 200, 0, 255}, {100, 200, 40, 255}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The right block repeats a single colour, so its mean is that colour unless pixels of
            // the left block leak in.
            const auto* px = x < 2 ? left[y * 2 + x] : left[3];
            blocks.rgba.insert(blocks.rgba.end(), px, px + 4);
        }
    }
    const DecodedImage halved = box_resample(blocks, {2, 1});
    EXPECT_EQ(halved.rgba, (std::vector<std::uint8_t>{50, 100, 10, 255, 100, 200, 40, 255}));

    // 3 → 2 columns: the first output covers one whole source pixel and half of the next.
    DecodedImage row{3, 1, {30, 0, 0, 255, 90, 0, 0, 255, 0, 0, 0, 0}};
    const DecodedImage two = box_resample(row, {2, 1});
    EXPECT_EQ(two.rgba[0], 50);  // (30 + 0.5 × 90) ÷ 1.5
    // Colour is not weighted by alpha: the transparent third pixel counts as black over its whole
    // width. Weighting would have given 90.
    EXPECT_EQ(two.rgba[4], 30);  // (0.5 × 90 + 0) ÷ 1.5
    EXPECT_EQ(two.rgba[7], 85);  // alpha (0.5 × 255) ÷ 1.5, straight

    // Each output pixel lies within the one source pixel, so its value is copied exactly. Four
    // different channel values would reveal a swap.
    const DecodedImage grown = box_resample(solid(1, 1, {7, 8, 9, 10}), {3, 3});
    EXPECT_EQ(grown.rgba, solid(3, 3, {7, 8, 9, 10}).rgba);
}

TEST(DecodeImage, FormatComesFromTheBytesAndOnlyThreeAreDecoded) {
    for (const auto& [name, format] : {std::pair{"PNG", ThumbnailFormat::Png}, std::pair{"JPEG", ThumbnailFormat::Jpeg},
                                       std::pair{"WEBP", ThumbnailFormat::WebP}}) {
        // With this rule a picture smaller than the box keeps its 120×90 size instead of being
        // enlarged.
        auto picture = decode_image_bytes(encoded_picture(name, 120, 90),
                                          {kThumbnailDecodeBudget, kThumbnailBox, false, "refusé"});
        ASSERT_TRUE(picture.ok()) << name << ": " << picture.error().message;
        EXPECT_EQ(picture->format, format) << name;
        EXPECT_EQ(picture->image.width, 120u);
        EXPECT_EQ(picture->image.height, 90u);
        ASSERT_EQ(picture->image.rgba.size(), 120u * 90 * 4);
        EXPECT_EQ(picture->image.rgba[3], 255) << "opaque sources get alpha 255";
        // JPEG and WebP may shift colours slightly, hence the tolerance.
        EXPECT_NEAR(picture->image.rgba[0], 200, 6) << name;
    }

    const DecodeRule rule{kThumbnailDecodeBudget, kThumbnailBox, false, "Format de miniature non pris en charge"};
    struct Failure {
        std::string bytes;
        std::string message;
    };
    const std::string png = encoded_picture("PNG", 64, 64);
    // GIF and BMP are recognised and refused with the text that the rule carries, whereas bytes of
    // no known format get a general one. Cutting the PNG at 40 bytes keeps its signature and
    // header, so the format is found and the picture data fails.
    const Failure failures[] = {
        {thumbnail_tests::gif_picture(), "Format de miniature non pris en charge"},
        {encoded_picture("BMP", 8, 8), "Format de miniature non pris en charge"},
        {"<html>not a picture</html>", "Format d’image non reconnu"},
        {"", "Format d’image non reconnu"},
        {png.substr(0, 40), "Données d’image corrompues ou tronquées"},
        {encoded_picture("PNG", 4097, 10), "Image trop grande : 4097×10 pixels (au plus 4096×4096)"},
    };
    for (const auto& failure : failures) {
        auto picture = decode_image_bytes(failure.bytes, rule);
        ASSERT_FALSE(picture.ok()) << failure.message;
        EXPECT_EQ(picture.error().message, failure.message);
    }
}

TEST(DecodeThumbnail, ReadsAtMostOneMebibyteAndFitsInto640x360) {
    brisquelle::testing::TempDir dir;
    const auto exact = dir / "exact.jpg";
    brisquelle::testing::write_file(exact, thumbnail_tests::jpeg_of_size(1'048'576));
    // The size limit is inclusive: 1,048,576 bytes pass and one more is refused below. The 480×360
    // picture already has the height of the box, so it is not scaled.
    auto decoded = decode_thumbnail(exact);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    EXPECT_EQ(decoded->image.width, 480u);
    EXPECT_EQ(decoded->image.height, 360u);

    const auto over = dir / "over.jpg";
    brisquelle::testing::write_file(over, thumbnail_tests::jpeg_of_size(1'048'577));
    EXPECT_EQ(decode_thumbnail(over).error().message, "Miniature trop volumineuse");

    const auto wide = dir / "wide.png";
    brisquelle::testing::write_file(wide, encoded_picture("PNG", 1280, 720));
    decoded = decode_thumbnail(wide);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->format, ThumbnailFormat::Png);
    EXPECT_EQ(decoded->image.width, 640u);
    EXPECT_EQ(decoded->image.height, 360u);

    // The system's own text for a missing file comes through unchanged.
    EXPECT_EQ(decode_thumbnail(dir / "missing.jpg").error().message, "No such file or directory");
}

TEST(DecodeChannelLogo, AlwaysFitsInto96x96WithinHalfTheBudget) {
    struct Case {
        std::string bytes;
        std::uint32_t width, height;
    };
    // The rows cover shrinking a wide picture, enlarging a small one, and a tall one where the
    // height sets the scale: 50 × 0.96 = 48.
    const Case cases[] = {{encoded_picture("PNG", 400, 200), 96, 48},
                          {encoded_picture("JPEG", 32, 32), 96, 96},
                          {encoded_picture("WEBP", 50, 100), 48, 96}};
    for (const auto& c : cases) {
        auto logo = decode_channel_logo(c.bytes);
        ASSERT_TRUE(logo.ok()) << logo.error().message;
        EXPECT_EQ(logo->width, c.width);
        EXPECT_EQ(logo->height, c.height);
        EXPECT_EQ(logo->rgba.size(), std::size_t{c.width} * c.height * 4);
    }
    EXPECT_EQ(decode_channel_logo(thumbnail_tests::gif_picture()).error().message, "Format de logo refusé");
    EXPECT_EQ(decode_channel_logo(thumbnail_tests::jpeg_of_size(1'048'577)).error().message, "Logo trop volumineux");
    // At 4097 × 4 × 4 = 65,552 bytes this is far within the memory budget, so the side limit alone
    // refuses it.
    EXPECT_EQ(decode_channel_logo(encoded_picture("PNG", 4097, 4)).error().message,
              "Image trop grande : 4097×4 pixels (au plus 4096×4096)");
    // 4096 × 4096 is within the side limit but needs 64 MiB, twice the logo budget.
    EXPECT_EQ(decode_channel_logo(encoded_picture("PNG", 4096, 4096)).error().message,
              "Image trop lourde à décoder : 67108864 octets (au plus 33554432)");
}

}  // namespace
