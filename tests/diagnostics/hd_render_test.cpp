/*
 * Tests the HD rendering probe at three levels: the report computed from given frame gaps, the
 * generated clip as ffmpeg reads it back, and the built program run from its command line. The
 * console tests point LOCALAPPDATA at a temporary folder, so everything the program writes can be
 * inspected there. The lines on standard output are the reference: each is checked as JSON, then
 * compared with the saved file for the same height, whose name gives the stamp that leads to the
 * matching picture.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <fmt/format.h>
#include <set>
#include <nlohmann/json.hpp>

#include "diagnostics/hd_render.h"
#include "diagnostics/window_comparison.h"
#include "fixtures/fixtures.h"

namespace {

namespace fs = std::filesystem;
namespace t = brisquelle::testing;
using namespace brisquelle;

// Text after the last line feed is left out of the result and fails the expectation below, because
// `start` then stops short of the end. Empty text gives no lines and passes.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "the output ends with a line feed";
    return lines;
}

TEST(HdRenderReport, FiguresFromTheGapsWithKeysInByteOrder) {
    // The gaps add up to 90 ms over 3, a mean of 30 ms, hence 33.33 Hz. The percentile index is
    // floor(3 × 95 / 100) = 2, which is 40 once sorted. An absent drop count reads null, whereas a
    // count of zero reads 0.0.
    HdMeasurement m{.target_height = 540, .frames = 4, .gaps_ms = {40, 20, 30}, .sizes = {{"960x540", 4}},
                    .decoder_drops = 0, .vo_drops = std::nullopt};
    EXPECT_EQ(compact_json(hd_render_report(m)),
              R"({"consumer_hz":33.333333333333336,"decoder_drops":0.0,"frames":4,"fullscreen_ui_fps_measured":false,)"
              R"("gap_p95_ms":40.0,"measurement_seconds":4,"observed_sizes":{"960x540":4},)"
              R"("scope":"software-libmpv-and-preparation-no-ui-no-audio-no-compressed-codec",)"
              R"("source":"local-yuv420-1920x1080-30fps","target_height":540,"vo_drops":null,"warmup_seconds":2})");

    // No gap (one frame): zeros; gaps that sum to 0: the rate is not finite and reads null.
    const auto single = hd_render_report({.target_height = 720, .frames = 1, .gaps_ms = {}});
    // The dumped text is compared because the JSON library treats 0 and 0.0 as equal numbers.
    EXPECT_EQ(single["consumer_hz"].dump(), "0");
    EXPECT_EQ(single["gap_p95_ms"].dump(), "0");
    const auto zero = hd_render_report({.target_height = 720, .frames = 3, .gaps_ms = {0, 0},
                                        .decoder_drops = std::numeric_limits<double>::infinity()});
    EXPECT_EQ(zero["consumer_hz"].dump(), "null");
    EXPECT_EQ(zero["decoder_drops"].dump(), "null");

    // The 95th percentile is the gap at floor(n × 95 / 100) of the sorted gaps.
    std::vector<double> gaps;
    // Pushed from 20 down to 1, so the percentile is wrong unless the gaps are sorted. With 20
    // gaps the index is 19, the last one.
    for (int i = 20; i >= 1; --i) gaps.push_back(i);
    EXPECT_EQ(hd_render_report({.gaps_ms = gaps})["gap_p95_ms"].get<double>(), 20.0);
    gaps.pop_back();  // 19 gaps: index 18
    EXPECT_EQ(hd_render_report({.gaps_ms = gaps})["gap_p95_ms"].get<double>(), 20.0);
    gaps.erase(gaps.begin());  // 18 gaps 19..2: index 17
    EXPECT_EQ(hd_render_report({.gaps_ms = gaps})["gap_p95_ms"].get<double>(), 19.0);
}

TEST(HdRenderClip, FfmpegReadsTheStripesAsWritten) {
    t::TempDir dir;
    const fs::path clip = dir / "hd.y4m";
    ASSERT_TRUE(write_hd_clip(clip));
    EXPECT_FALSE(write_hd_clip(clip)) << "an existing file is never overwritten";

    // Frame 1's luma as ffmpeg demuxes it, against the pattern: bands of 1, 2, 4, 8, 16 pixel stripes.
    const fs::path raw = dir / "frames.yuv";
    // Copying the stream into raw video drops the container's headers without converting any
    // pixel, so the bytes compared are those that were written.
    const auto demuxed = t::run_command({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", clip.string(), "-c:v",
                                         "copy", "-f", "rawvideo", raw.string()});
    ASSERT_EQ(demuxed.exit_code, 0) << demuxed.err;
    const std::string frames = t::read_file(raw);
    // 4:2:0 frames hold 2,073,600 luma bytes and half as many for the two chroma planes together,
    // 3,110,400 in all.
    constexpr std::size_t kFrame = 1920u * 1080u * 3 / 2;
    ASSERT_EQ(frames.size(), 30 * kFrame);
    const std::string luma = frames.substr(kFrame, 1920u * 1080u);
    // Both chroma planes hold 0x80 throughout, the neutral value, so the picture is grey.
    EXPECT_EQ(frames.substr(kFrame + luma.size(), kFrame - luma.size()), std::string(kFrame - luma.size(), '\x80'));
    std::size_t mismatches = 0;
    for (std::uint32_t y = 0; y < 1080; ++y) {
        for (std::uint32_t x = 0; x < 1920; ++x) {
            // The cast matters where char is signed: 210 would read as -46 and never match.
            // Mismatches are counted so that a wrong pattern gives one failure instead of up to
            // two million.
            mismatches += static_cast<std::uint8_t>(luma[y * 1920 + x]) != hd_clip_luma(1, x, y);
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // The loop above compares the file with this same function, so fixed values are needed to pin
    // the pattern itself: an odd sum of frame and stripe number gives 30, an even one 210.
    EXPECT_EQ(hd_clip_luma(1, 0, 0), 30);     // (1 + 0) & 1
    EXPECT_EQ(hd_clip_luma(1, 1, 0), 210);
    EXPECT_EQ(hd_clip_luma(0, 15, 1079), 210);  // the last band is 16 wide
    EXPECT_EQ(hd_clip_luma(0, 16, 1079), 30);

    const auto probe = t::run_command({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                       "-show_entries", "stream=width,height,nb_read_frames,r_frame_rate", "-of",
                                       "csv=p=0", clip.string()});
    // ffprobe prints the fields in its own order, not the requested one: the rate 30/1 comes
    // before the 30 frames counted.
    EXPECT_EQ(probe.out, "1920,1080,30/1,30\n");
}

TEST(HdRenderConsole, ThreeReportsTheirFilesAndNoClipLeft) {
    t::TempDir data;
    const auto result = t::run_command({t::built_program().string(), "--diagnose-hd-render"},
                                       {"LOCALAPPDATA=" + data.path().string()}, std::chrono::seconds(120));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::printf("%s", result.out.c_str());  // llvmpipe's figures, kept as output
    const auto lines = lines_of(result.out);
    ASSERT_EQ(lines.size(), 3u);
    const fs::path reports = data / "Brisquelle" / "diagnostics" / "hd-render";
    const int heights[] = {540, 720, 1080};
    std::set<std::string> stamps;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto report = nlohmann::json::parse(lines[i]);
        EXPECT_EQ(compact_json(report), lines[i]) << "compact, keys in byte order";
        EXPECT_EQ(lines[i].rfind(R"({"consumer_hz":)", 0), 0u);
        EXPECT_EQ(report["target_height"], heights[i]);
        EXPECT_EQ(report["measurement_seconds"], 4);
        EXPECT_EQ(report["warmup_seconds"], 2);
        EXPECT_EQ(report["fullscreen_ui_fps_measured"], false);
        ASSERT_GT(report["frames"].get<int>(), 0);
        // A loaded machine may step a ceiling down during the run: every size is a 16:9 one at most the target,
        // the target's own among them, and the counts add up to the frames.
        std::set<int> observed_heights;
        std::uint64_t counted = 0;
        for (const auto& [size, count] : report["observed_sizes"].items()) {
            int w = 0, h = 0;
            ASSERT_EQ(std::sscanf(size.c_str(), "%dx%d", &w, &h), 2) << size;
            // Writing the size out again rejects what sscanf lets through, such as leading zeros
            // or text after the height.
            EXPECT_EQ(fmt::format("{}x{}", w, h), size);
            EXPECT_EQ(w * 9, h * 16) << size;
            EXPECT_LE(h, heights[i]) << size;
            observed_heights.insert(h);
            counted += count.get<std::uint64_t>();
        }
        EXPECT_EQ(counted, report["frames"].get<std::uint64_t>());
        // 540 is the one target at which no smaller size is accepted, so a single entry must hold
        // every frame.
        if (heights[i] == 540) {
            EXPECT_EQ(report["observed_sizes"].dump(), fmt::format(R"({{"960x540":{}}})", counted));
        }

        // "{stamp}-{height}.json" holds the line; "{stamp}-{height}.png" the last frame as 8-bit RGB.
        bool found = false;
        for (const auto& entry : fs::directory_iterator(reports)) {
            const std::string name = entry.path().filename().string();
            const std::string suffix = fmt::format("-{}.json", heights[i]);
            // The length is checked first because the subtraction would wrap around on a shorter
            // name; it also rules out an empty stamp. The pictures and the "tmp" folder are passed
            // over here.
            if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) continue;
            found = true;
            const std::string stamp = name.substr(0, name.size() - suffix.size());
            stamps.insert(stamp);
            // The saved file has no final line feed, since `lines_of` removed it from the line
            // compared.
            EXPECT_EQ(t::read_file(entry.path()), lines[i]);
            const fs::path png_path = reports / fmt::format("{}-{}.png", stamp, heights[i]);
            QImage png(QString::fromStdString(png_path.string()));
            ASSERT_FALSE(png.isNull());
            EXPECT_TRUE(observed_heights.count(png.height())) << png.height();
            const std::string bytes = t::read_file(png_path);
            ASSERT_GT(bytes.size(), 26u);
            // Read from the raw header: 8 bytes of signature, 4 of length, 4 of chunk type, then 4
            // each for width and height put the bit depth at offset 24 and the colour type at 25.
            EXPECT_EQ(bytes[24], 8) << "bit depth";
            EXPECT_EQ(bytes[25], 2) << "colour type: RGB without alpha";
        }
        EXPECT_TRUE(found) << heights[i];
    }
    EXPECT_EQ(stamps.size(), 1u) << "one time stamp names all files";
    // The "tmp" folder itself must remain, as is_empty throws on a path that does not exist.
    EXPECT_TRUE(fs::is_empty(reports / "tmp")) << "the clip is removed";
}

TEST(HdRenderConsole, AFolderThatCannotBeMadeFailsWithTheSystemText) {
    t::TempDir data;
    // A regular file takes the place of a parent folder, so creating anything below it fails with
    // the system's "Not a directory".
    t::write_file(data / "Brisquelle", "a file where the folder should be");
    const auto result = t::run_command({t::built_program().string(), "--diagnose-hd-render"},
                                       {"LOCALAPPDATA=" + data.path().string()});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Sonde HD : Not a directory\n");
}

}  // namespace
