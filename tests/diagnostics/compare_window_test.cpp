/*
 * Runs the built program with --compare-window on PNG files and judges it from outside: exit code,
 * both output streams and what is left on disk. Each test writes its images to a temporary folder,
 * then starts the program with an environment that names the test volume as workspace. On success
 * the report folder is read back from the end of the summary line and its files are checked. On
 * failure the tests also look at .build under the volume root, because a refused run must leave
 * none of its folders there.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "fixtures/fixtures.h"
#include "volume.h"

namespace {

namespace fs = std::filesystem;
namespace t = brisquelle::testing;
using diagnostics_tests::Ext4Volume;

// The ASSERT inside returns only from this helper, so a failed save marks the test as failed but
// does not stop it.
void write_png(const fs::path& path, int w, int h, QImage::Format format, QRgb fill,
               std::optional<std::pair<QPoint, QRgb>> pixel = {}) {
    QImage image(w, h, format);
    // The QColor overload converts the colour, alpha included, to the image's format, whereas the
    // integer overload would take it as a raw pixel value.
    image.fill(QColor::fromRgba(fill));
    if (pixel) image.setPixel(pixel->first, pixel->second);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
}

// The folder named at the end of the summary line.
fs::path reported_folder(const std::string& out) {
    // The summary holds " : " twice, first after "Différences", so the search runs from the end.
    // Adding 3 skips the separator, and the length below leaves off the final newline: "… image :
    // /v/12\n" gives "/v/12".
    const auto start = out.rfind(" : ") + 3;
    return out.substr(start, out.size() - start - 1);
}

// Keeps the input images apart from the volume, so whatever appears under the volume root was put
// there by the program.
class CompareWindowConsole : public ::testing::Test {
protected:
    // Tests pass only what follows the option. A different volume_id makes the program expect
    // another volume than the one it really writes to.
    t::CommandResult run(std::vector<std::string> arguments,
                         const std::string& volume_id = diagnostics_tests::kVolumeId) {
        arguments.insert(arguments.begin(), {t::built_program().string(), "--compare-window"});
        return t::run_command(arguments, volume_.environment(volume_id), std::chrono::seconds(60));
    }
    // Must stay in step with the folders the program creates. The first of them, .build, is the
    // one the failure tests look for.
    fs::path comparisons() const { return volume_.root() / ".build" / "diagnostics" / "frame-comparison"; }

    t::TempDir inputs_;
    Ext4Volume volume_;
};

// Pins the full output, byte for byte, so a change of wording, key order or number format shows up
// here.
TEST_F(CompareWindowConsole, IdenticalImagesWriteTheExactReportAndImage) {
    // The same picture as 8-bit RGB and as RGBA with opaque alpha: both are compared as 8-bit RGB.
    write_png(inputs_ / "fb.png", 4, 2, QImage::Format_RGB888, qRgb(10, 20, 30));
    // The alpha is 255, so reducing this image to RGB gives the same three bytes per pixel as
    // fb.png.
    write_png(inputs_ / "screen.png", 4, 2, QImage::Format_ARGB32, qRgba(10, 20, 30, 255));
    const auto result = run({(inputs_ / "fb.png").string(), (inputs_ / "screen.png").string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string prefix = "Différences : 0 pixels. Rapport et image : " + comparisons().string() + "/";
    // Searching backwards from position 0 can only match at the start, so this is a "starts with"
    // test; a mismatch gives npos.
    ASSERT_EQ(result.out.rfind(prefix, 0), 0u) << result.out;
    ASSERT_EQ(result.out.back(), '\n');
    const fs::path written = reported_folder(result.out);
    EXPECT_EQ(written.parent_path(), comparisons());
    EXPECT_EQ(t::read_file(written / "comparison.json"),
              R"({"alpha_compared":false,"bbox":null,"different_by_row":[0,0],"different_pixels":0,)"
              R"("framebuffer_roi":[0,0,4,2],"height":2,"resampled":false,"rms_rgb":0.0,"screen_offset":[0,0],)"
              R"("width":4})");
    QImage difference(QString::fromStdString((written / "difference.png").string()));
    ASSERT_FALSE(difference.isNull());
    EXPECT_EQ(difference.size(), QSize(4, 2));
    // (3, 1) is the last pixel of the 4 × 2 picture, and equal inputs give a difference of zero,
    // which is black.
    EXPECT_EQ(difference.pixel(3, 1), qRgb(0, 0, 0));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(written)) ++entries;
    // Exactly the report and the picture: a temporary file left beside them would fail here.
    EXPECT_EQ(entries, 2u);
}

// The framebuffer's top-left corner lies at (5, 3) in the screenshot, so the region covers x 5 to
// 8 and y 3 to 4 of the 10 × 6 picture. The only red pixel, at (3, 1), is compared with the black
// one at (8, 4).
TEST_F(CompareWindowConsole, OffsetAndRegionCompareTheShiftedRectangle) {
    write_png(inputs_ / "fb.png", 4, 2, QImage::Format_RGB888, qRgb(0, 0, 0), {{QPoint(3, 1), qRgb(255, 0, 0)}});
    write_png(inputs_ / "screen.png", 10, 6, QImage::Format_RGB888, qRgb(0, 0, 0));
    const auto result = run({(inputs_ / "fb.png").string(), (inputs_ / "screen.png").string(), "+5", "3", "0", "0",
                             "4", "2"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    ASSERT_EQ(result.out.rfind("Différences : 1 pixels. Rapport et image : ", 0), 0u) << result.out;
    // One channel out of 4 × 2 × 3 = 24 differs by 255, so the RMS is √(255² / 24) = √2709.375 ≈
    // 52.05. The box is x, y, width, height.
    EXPECT_EQ(t::read_file(reported_folder(result.out) / "comparison.json"),
              R"({"alpha_compared":false,"bbox":[3,1,1,1],"different_by_row":[0,1],"different_pixels":1,)"
              R"("framebuffer_roi":[0,0,4,2],"height":2,"resampled":false,"rms_rgb":52.051657034142536,)"
              R"("screen_offset":[5,3],"width":4})");
}

// All cases share one volume, so the check after the loop covers each of them: a single case that
// left .build behind would fail it.
TEST_F(CompareWindowConsole, FailuresWriteOneLineAndNoFolder) {
    write_png(inputs_ / "fb.png", 4, 2, QImage::Format_RGB888, qRgb(1, 2, 3));
    write_png(inputs_ / "wide.png", 5, 2, QImage::Format_RGB888, qRgb(1, 2, 3));
    t::write_file(inputs_ / "broken.png", "not a picture");
    const std::string fb = (inputs_ / "fb.png").string(), wide = (inputs_ / "wide.png").string();
    const std::string usage = "Comparaison : Usage : --compare-window framebuffer.png capture-ecran.png [decalageX "
                              "decalageY [roiX roiY largeur hauteur]]\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    // The two pictures may be followed by nothing, by two numbers or by six; one path alone or a
    // lone "0" gives the usage line. 4294967296 is 2³², one more than a coordinate can hold, and
    // the region case fails on its width of 0.
    const Case cases[] = {
        {{fb, fb, "0"}, usage},
        {{fb}, usage},
        {{fb, wide}, "Comparaison : Dimensions différentes : indiquez le décalage du coin client de la fenêtre dans "
                     "la capture, sans redimensionner.\n"},
        {{fb, wide, "-1", "0"}, "Comparaison : Coordonnée invalide\n"},
        {{fb, wide, "", "0"}, "Comparaison : Coordonnée invalide\n"},
        {{fb, wide, "1e3", "0"}, "Comparaison : Coordonnée invalide\n"},
        {{fb, wide, "0", "4294967296"}, "Comparaison : Coordonnée invalide\n"},
        {{fb, wide, "0", "0", "0", "0", "0", "2"}, "Comparaison : ROI hors du framebuffer\n"},
        {{fb, (inputs_ / "broken.png").string()}, "Comparaison : Format d’image non reconnu\n"},
    };
    for (const auto& c : cases) {
        const auto result = run(c.arguments);
        EXPECT_EQ(result.exit_code, 1) << c.line;
        // Errors go to standard error alone, which leaves standard output empty for callers that
        // read the summary.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.line);
    }
    EXPECT_FALSE(fs::exists(volume_.root() / ".build"));
}

TEST_F(CompareWindowConsole, RefusedOutputsLeaveNoFolder) {
    write_png(inputs_ / "fb.png", 4, 2, QImage::Format_RGB888, qRgb(1, 2, 3));
    // The same picture on both sides always matches in size, so only the choice of output folder
    // can make these runs fail.
    const std::vector<std::string> images = {(inputs_ / "fb.png").string(), (inputs_ / "fb.png").string()};
    const std::string refused = "Comparaison : Sortie refusée hors ext4 externe\n";

    const auto other_volume = run(images, "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(other_volume.exit_code, 1);
    EXPECT_EQ(other_volume.out, "");
    EXPECT_EQ(other_volume.err, refused);
    EXPECT_FALSE(fs::exists(volume_.root() / ".build")) << "the folders made for the check are removed";

    // The environment is written by hand here because the fixture's own names the real volume
    // root, not a relative path.
    const auto relative = t::run_command({t::built_program().string(), "--compare-window", images[0], images[1]},
                                         {"BRISQUELLE_WORKSPACE_DIR=relative/folder",
                                          "BRISQUELLE_WORKSPACE_VOLUME_ID=" + diagnostics_tests::kVolumeId});
    EXPECT_EQ(relative.err, refused);
    EXPECT_EQ(relative.exit_code, 1);

    // findmnt cannot be started: its system text, and nothing is left either.
    auto no_findmnt = volume_.environment();
    // The inputs folder holds only fb.png, so a search of this PATH finds no findmnt and the start
    // fails with the system's "no such file" text.
    no_findmnt.push_back("PATH=" + inputs_.path().string());
    const auto unrunnable = t::run_command({t::built_program().string(), "--compare-window", images[0], images[1]},
                                           no_findmnt);
    EXPECT_EQ(unrunnable.err, "Comparaison : No such file or directory\n");
    EXPECT_FALSE(fs::exists(volume_.root() / ".build"));

    // A .build that leads elsewhere through a link.
    t::TempDir elsewhere;
    // Following the link would create the folders outside the volume, so the target must still be
    // empty afterwards.
    fs::create_directory_symlink(elsewhere.path(), volume_.root() / ".build");
    const auto linked = run(images);
    EXPECT_EQ(linked.err, refused);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    // Removes the link itself and not its target, which frees the name for the mount below.
    fs::remove(volume_.root() / ".build");

    // A .build that is another file system mounted inside the volume.
    diagnostics_tests::TmpfsMount other_mount(volume_.root() / ".build");
    // Mounting needs rights that many machines do not give. The skip comes last, after the other
    // refusals have been checked.
    if (!other_mount.mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here";
    const auto mounted = run(images);
    EXPECT_EQ(mounted.err, refused);
    // The mount point existed before the run and stays; only what the program made inside it has
    // to be gone.
    EXPECT_TRUE(fs::is_empty(volume_.root() / ".build"));
}

}  // namespace
