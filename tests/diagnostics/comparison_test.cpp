/*
 * Checks the parts of the window comparison in memory, without starting the program. The number
 * texts are parsed and planned into a region, a crop turns RGBA pixels into packed RGB, two RGB
 * images of equal size are compared, and the full report joins that result with the region. The
 * last test covers the word check on a file system type and identifier, which decides whether a
 * volume is accepted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/diagnostics_output.h"
#include "diagnostics/window_comparison.h"

namespace {

using namespace brisquelle;

TEST(CompareCoordinate, AcceptsUnsigned32BitDecimalsWithOneOptionalPlus) {
    // Leading zeros do not change the base, so "0007" is 7, and 4294967295 is 2³² − 1, the largest
    // value accepted.
    const std::pair<const char*, std::uint32_t> good[] = {
        {"0", 0}, {"+12", 12}, {"0007", 7}, {"4294967295", 4294967295u}};
    for (const auto& [text, value] : good) {
        auto parsed = parse_compare_window_coordinate(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, value) << text;
    }
    // The whole text must be digits after the optional plus, so spaces, exponents and hex fail,
    // and even "-0" is refused for its sign. 4294967296 is one too large for 32 bits; the twenty
    // nines exceed 64 bits too, which catches a parser that wraps around.
    for (const char* text : {"", "+", "-", "-1", "-0", "++1", "+-1", " 1", "1 ", "1e3", "0x10", "4294967296",
                             "99999999999999999999"}) {
        auto parsed = parse_compare_window_coordinate(text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_EQ(parsed.error().message, "Coordonnée invalide") << text;
    }
}

// Pixels are packed as three bytes with no row padding. Starting the product with size_t keeps it
// from being computed in 32 bits.
RgbImage image(std::uint32_t w, std::uint32_t h, std::uint8_t fill) {
    return RgbImage{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 3, fill)};
}

TEST(CompareWindowImages, IdenticalImagesGiveTheExactEmptyReport) {
    const auto a = image(4, 2, 77);
    const auto comparison = compare_window_images(a, a);
    // The region lists x, y, width and height in the framebuffer, then the x and y offset in the
    // screenshot.
    EXPECT_EQ(compact_json(full_comparison_report(comparison, {0, 0, 4, 2, 0, 0})),
              R"({"alpha_compared":false,"bbox":null,"different_by_row":[0,0],"different_pixels":0,)"
              R"("framebuffer_roi":[0,0,4,2],"height":2,"resampled":false,"rms_rgb":0.0,"screen_offset":[0,0],)"
              R"("width":4})");
    EXPECT_EQ(comparison.difference.rgb, std::vector<std::uint8_t>(24, 0));
}

TEST(CompareWindowImages, OneRedPixelGivesItsBoxRowAndRms) {
    auto a = image(4, 2, 0), b = image(4, 2, 0);
    // Row 1 of a 4-wide image, column 3, is pixel 7, so its red byte is at index 21, the one read
    // back from the difference below.
    a.rgb[(1 * 4 + 3) * 3] = 255;  // (3, 1), red only
    const auto comparison = compare_window_images(a, b);
    EXPECT_EQ(comparison.report["different_pixels"], 1);
    EXPECT_EQ(comparison.report["bbox"].dump(), "[3,1,1,1]");
    EXPECT_EQ(comparison.report["different_by_row"].dump(), "[0,1]");
    // The mean is taken over 24 channel values, not over 8 pixels: √(65025 / 24).
    EXPECT_EQ(comparison.report["rms_rgb"].get<double>(), std::sqrt(255.0 * 255.0 / 24.0));
    EXPECT_EQ(comparison.difference.rgb[21], 255);  // |a − b| the other way round too
    // With the operands swapped, a plain byte subtraction would wrap 0 − 255 to 1; the absolute
    // difference stays 255.
    const auto reversed = compare_window_images(b, a);
    EXPECT_EQ(reversed.difference.rgb, comparison.difference.rgb);

    auto c = image(4, 2, 10);
    c.rgb[0] = 12;        // (0, 0)
    // Pixel 5 is (1, 1) in a 4-wide image, and + 2 selects its blue byte.
    c.rgb[3 * 5 + 2] = 0;  // (1, 1), blue
    const auto two = compare_window_images(image(4, 2, 10), c);
    // The box spans both changed pixels and so takes in the two equal ones between them, while the
    // row counts show one change in each row.
    EXPECT_EQ(two.report["bbox"].dump(), "[0,0,2,2]");
    EXPECT_EQ(two.report["different_by_row"].dump(), "[1,1]");
}

TEST(CompareWindowImages, AWideRowSumsItsSquaresWithoutOverflow) {
    // 30,000 pixels of 255 against 0: 90,000 squares of 255² exceed 32 bits.
    const auto comparison = compare_window_images(image(30'000, 1, 255), image(30'000, 1, 0));
    // The sum is 90,000 × 65,025 = 5,852,250,000, above the 32-bit limit of 4,294,967,295. A
    // wrapped sum would give a smaller RMS than 255.
    EXPECT_EQ(comparison.report["rms_rgb"].get<double>(), 255.0);
    EXPECT_EQ(comparison.report["bbox"].dump(), "[0,0,30000,1]");
    EXPECT_EQ(comparison.report["different_pixels"], 30'000);
}

// The framebuffer is 4 × 2 in each case; only the numbers and the screenshot size vary.
TEST(CompareWindowRegion, AppliesTheRulesInOrderWithTheirTexts) {
    struct Case {
        std::vector<std::string> numbers;
        std::uint32_t screen_w, screen_h;
        std::string expected;  // "" = accepted
    };
    // The screenshot rectangle starts at offset plus region origin. 4294967295 + 1 no longer fits
    // in 32 bits and is an invalid offset, while 4294967294 + 1 fits and fails later, against the
    // screenshot's edge. A region with y 1 and height 4294967295 would end at 0 in 32-bit
    // arithmetic and pass by mistake. The last case ends exactly on the edges: 4 + 1 + 3 = 8 and 6
    // + 0 + 2 = 8.
    const Case cases[] = {
        {{}, 4, 2, ""},
        {{}, 5, 2, "Dimensions différentes : indiquez le décalage du coin client de la fenêtre dans la capture, sans "
                   "redimensionner."},
        {{"+1", "0"}, 5, 2, ""},
        {{"-1", "0"}, 5, 2, "Coordonnée invalide"},
        {{"0", "0", "0", "0", "0", "2"}, 4, 2, "ROI hors du framebuffer"},
        {{"0", "0", "1", "0", "4", "2"}, 8, 8, "ROI hors du framebuffer"},  // one pixel past the right edge
        {{"0", "0", "0", "0", "4294967295", "1"}, 8, 8, "ROI hors du framebuffer"},
        {{"0", "0", "0", "1", "1", "4294967295"}, 8, 8, "ROI hors du framebuffer"},
        {{"4294967295", "0", "1", "0", "1", "1"}, 8, 8, "Décalage invalide"},
        {{"4294967294", "0", "1", "0", "1", "1"}, 8, 8, "ROI hors de la capture d'écran"},
        {{"1", "0"}, 4, 2, "ROI hors de la capture d'écran"},
        {{"4", "6", "1", "0", "3", "2"}, 8, 8, ""},
    };
    for (const auto& c : cases) {
        auto region = plan_comparison_region(c.numbers, 4, 2, c.screen_w, c.screen_h);
        EXPECT_EQ(region ? std::string() : region.error().message, c.expected) << ::testing::PrintToString(c.numbers);
    }
    // Index 11 is the last row of the table, so a case inserted before it shifts the number.
    auto last = plan_comparison_region(cases[11].numbers, 4, 2, 8, 8);
    ASSERT_TRUE(last);
    const auto report = full_comparison_report(compare_window_images(image(3, 2, 0), image(3, 2, 0)), *last);
    EXPECT_EQ(report["framebuffer_roi"].dump(), "[1,0,3,2]");
    EXPECT_EQ(report["screen_offset"].dump(), "[4,6]");
}

TEST(CompareWindowCrop, TakesTheRectangleAndDropsAlpha) {
    std::vector<std::uint8_t> rgba(3 * 2 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i);
    // The source is 3 pixels wide and the rectangle starts at (1, 1), so the first byte is (1 × 3
    // + 1) × 4 = 16. Bytes 19 and 23 are the alpha values left out.
    const auto crop = crop_rgba_to_rgb(rgba, 3, 1, 1, 2, 1);
    EXPECT_EQ(crop.rgb, (std::vector<std::uint8_t>{16, 17, 18, 20, 21, 22}));
}

TEST(VolumeWords, OnlyTheExactTypeAndIdentifierPass) {
    const std::string id = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
    EXPECT_TRUE(volume_words_match("ext4   " + id + "\n", "ext4", id));
    EXPECT_TRUE(volume_words_match("\text4\n" + id, "ext4", id));
    // Exactly two words are needed, compared with case. A missing identifier, a third word or a
    // stray byte stuck to the type each refuse the volume.
    const std::vector<std::string> refused = {"tmpfs  \n", "ext4\n", "ext4 " + id + " extra\n", "EXT4 " + id,
                                              "ext4 6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B",
                                              std::string("\xff") + "ext4 " + id};
    for (const std::string& output : refused) {
        EXPECT_FALSE(volume_words_match(output, "ext4", id)) << output;
    }
    EXPECT_FALSE(volume_words_match("ext4 \n", "ext4", "")) << "an unset identifier never matches";
}

}  // namespace
