// Console modes of the developer diagnostics that write files: "--compare-window" (a framebuffer capture
// against a screenshot of the window) and "--diagnose-hd-render" (cadence of the software video path).

#include <fmt/format.h>

#include "core/console/console_modes.h"
#include "diagnostics/output_guard.h"
#include "diagnostics/rgb_png.h"
#include "diagnostics/window_comparison.h"

namespace brisquelle {
namespace {

int fail_comparison(std::string_view text) { return fail_mode(fmt::format("Comparaison : {}", text)); }

}  // namespace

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
    auto region = plan_comparison_region(args.subspan(2), framebuffer->width, framebuffer->height, screenshot->width,
                                         screenshot->height);
    if (!region) return fail_comparison(region.error().message);

    const RgbImage fb_crop = crop_rgba_to_rgb(framebuffer->rgba, framebuffer->width, region->x, region->y,
                                              region->width, region->height);
    const RgbImage screen_crop = crop_rgba_to_rgb(screenshot->rgba, screenshot->width, region->x + region->dx,
                                                  region->y + region->dy, region->width, region->height);
    const WindowComparison comparison = compare_window_images(fb_crop, screen_crop);
    const std::string report = compact_json(full_comparison_report(comparison, *region));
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

int run_diagnose_hd_render(ModeArgs) { return mode_not_built("--diagnose-hd-render"); }

}  // namespace brisquelle
