// Console modes of the developer diagnostics that write files: "--compare-window" (a framebuffer capture
// against a screenshot of the window) and "--diagnose-hd-render" (cadence of the software video path).

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "core/console/console_modes.h"
#include "diagnostics/hd_render.h"
#include "platform/diagnostics_output.h"
#include "diagnostics/rgb_png.h"
#include "diagnostics/window_comparison.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "playback/libmpv.h"

namespace brisquelle {
namespace {

namespace fs = std::filesystem;

int fail_comparison(std::string_view text) { return fail_mode(fmt::format("Comparaison : {}", text)); }

int fail_hd(std::string_view text) { return fail_mode(fmt::format("Sonde HD : {}", text)); }

// One report line per height, printed before its files are written so a failed write still leaves it.
Status measure_all_heights(const fs::path& clip, const fs::path& reports, const std::string& stamp) {
    // The heights share one clip and stamp. The first failure ends the loop, and the files already
    // written for smaller heights stay in place.
    for (const int height : {540, 720, 1080}) {
        auto run = measure_hd_render(clip, height);
        if (!run) return std::move(run).error();
        const std::string report = compact_json(hd_render_report(run->measurement));
        fmt::print("{}\n", report);
        std::fflush(stdout);
        const fs::path json = reports / fmt::format("{}-{}.json", stamp, height);
        if (auto written = write_whole_file(json, report, FileCreation::New); !written) return written;
        const VideoFrame& frame = run->last_frame;
        const std::size_t pixels = std::size_t{frame.width} * frame.height;
        // The conversion below is told to read this many four-byte pixels, so a shorter buffer is
        // refused first. A 960×540 frame, for instance, needs 4 × 518,400 = 2,073,600 bytes.
        if (frame.pixels->size() < 4 * pixels) return error("Dimensions RGB invalides");
        RgbImage last{frame.width, frame.height, rgb_of_rgb32(frame.pixels->data(), pixels)};
        auto png = encode_rgb_png(last);
        if (!png) return std::move(png).error();
        const fs::path image = reports / fmt::format("{}-{}.png", stamp, height);
        if (auto written = write_whole_file(image, *png, FileCreation::New); !written) return written;
    }
    return {};
}

}  // namespace

// Takes two image paths, optionally followed by an offset of two numbers, then by a region of
// four, hence 2, 4 or 8 words. Status 0 means that the comparison ran and its files were written,
// not that the images match: differing pixels only show in the printed count.
int run_compare_window(ModeArgs args) {
    if (args.size() != 2 && args.size() != 4 && args.size() != 8) {
        return fail_comparison(
            "Usage : --compare-window framebuffer.png capture-ecran.png [decalageX decalageY [roiX roiY largeur "
            "hauteur]]");
    }
    auto framebuffer = decode_comparison_image(args[0]);
    if (!framebuffer) return fail_comparison(framebuffer.error().message);
    auto screenshot = decode_comparison_image(args[1]);
    if (!screenshot) return fail_comparison(screenshot.error().message);
    // Without the two paths, 0, 2 or 6 words are left for the planner. It also gets both image
    // sizes, since the region is cut from both images below.
    auto region = plan_comparison_region(args.subspan(2), framebuffer->width, framebuffer->height, screenshot->width,
                                         screenshot->height);
    if (!region) return fail_comparison(region.error().message);

    // The region is expressed in framebuffer coordinates. The screenshot is cut at the same size
    // but shifted by dx and dy: with x = 10 and dx = 5, its crop starts at column 15.
    const RgbImage fb_crop = crop_rgba_to_rgb(framebuffer->rgba, framebuffer->width, region->x, region->y,
                                              region->width, region->height);
    const RgbImage screen_crop = crop_rgba_to_rgb(screenshot->rgba, screenshot->width, region->x + region->dx,
                                                  region->y + region->dy, region->width, region->height);
    const WindowComparison comparison = compare_window_images(fb_crop, screen_crop);
    const std::string report = compact_json(full_comparison_report(comparison, *region));
    // Encoded before the output folder is opened, so an encoding failure leaves no folder behind.
    auto png = encode_rgb_png(comparison.difference);
    if (!png) return fail_comparison(png.error().message);

    auto folder = open_guarded_folder(diagnostics_output(), {".build", "diagnostics", "frame-comparison"},
                                      unix_nanoseconds_text());
    if (!folder) return fail_comparison(folder.error().message);
    if (auto written = folder->write_new_file("difference.png", *png); !written) {
        return fail_comparison(written.error().message);
    }
    if (auto written = folder->write_new_file("comparison.json", report); !written) {
        return fail_comparison(written.error().message);
    }
    fmt::print("Différences : {} pixels. Rapport et image : {}\n", comparison.report["different_pixels"].dump(),
               folder->path().string());
    return 0;
}

// Writes one clip, measures it at each height and removes it again. libmpv is loaded first, so a
// missing library is reported before any folder or file is created.
int run_diagnose_hd_render(ModeArgs) {
    if (auto lib = load_libmpv(); !lib) return fail_hd(lib.error().message);
    const fs::path reports = local_data_dir() / "diagnostics" / "hd-render";
    std::error_code ec;
    // Creating "tmp" also creates its parent, the folder that receives the reports and images.
    fs::create_directories(reports / "tmp", ec);
    if (ec) return fail_hd(system_error_text(ec.value()));
    const std::string stamp = unix_nanoseconds_text();
    // The process id and the time stamp keep the clips of simultaneous runs apart.
    const fs::path clip = reports / "tmp" / fmt::format("hd-render-{}-{}.y4m", ::getpid(), stamp);
    if (auto written = write_hd_clip(clip); !written) return fail_hd(written.error().message);
    // The result is kept rather than returned at once, so that the clip is removed after a failed
    // measurement as well. The removal's own error code is not looked at and does not change the
    // exit status.
    Status measured = measure_all_heights(clip, reports, stamp);
    fs::remove(clip, ec);
    if (!measured) return fail_hd(measured.error().message);
    return 0;
}

}  // namespace brisquelle
