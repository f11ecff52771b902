// The frame-capture worker: its output guard through a bounded findmnt run, and its release.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <QImageWriter>

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "window/framebuffer_capture.h"

namespace {

using namespace brisquelle;
namespace fs = std::filesystem;

const std::string kVolume = "0123456789abcdef0123456789abcdef0123";

// PATH holds only a folder with the given findmnt script for the test's length.
class FindmntScript {
public:
    explicit FindmntScript(const std::string& body) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        brisquelle::testing::write_file(dir_ / "findmnt", "#!/bin/sh\n" + body + "\n");
        fs::permissions(dir_ / "findmnt", fs::perms::owner_all);
        ::setenv("PATH", dir_.path().c_str(), 1);
    }
    ~FindmntScript() { ::setenv("PATH", saved_.c_str(), 1); }

private:
    brisquelle::testing::TempDir dir_;
    std::string saved_;
};

TEST(FramebufferCaptureWorker, AFindmntWithEndlessOutputFailsTheGuardInsteadOfHanging) {
    const DiagnosticsOutput output{"/srv/diagnostics", "ext4", kVolume};
    for (const char* body : {"while :; do echo ext4; done", "while :; do echo ext4 >&2; done"}) {
        FindmntScript script(body);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(check_diagnostics_output_volume(output.root, output).outcome, GuardOutcome::Passed) << body;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << body;
    }
}

TEST(FramebufferCaptureWorker, ReleaseWritesTheWaitingCaptureThenStopsAndJoins) {
    // The image plugins are loaded here, on the thread that outlives them, as the program's UI thread loads them
    // first; loaded first by the worker, whose thread ends, they are unloaded at exit against its freed thread data.
    ASSERT_TRUE(QImageWriter::supportedImageFormats().contains("png"));
    brisquelle::testing::TempDir base;
    FindmntScript script("printf 'ext4 " + kVolume + "\\n'");
    FramebufferCapture capture;
    capture.expected = {3, 9, 1, 2, 1};
    capture.observed_session = 3;
    capture.observed_frame = 9;
    capture.pixels = {0xFF102030u, 0xFF405060u};
    {
        FramebufferCaptureWorker worker(DiagnosticsOutput{base.path(), "ext4", kVolume});
        ASSERT_TRUE(worker.hand_off(capture));
        EXPECT_FALSE(worker.hand_off(capture));  // one waits already, or is being written
    }
    std::vector<fs::path> written;
    for (const auto& entry : fs::recursive_directory_iterator(base.path())) {
        if (entry.is_regular_file()) written.push_back(entry.path().filename());
    }
    std::sort(written.begin(), written.end());
    const std::vector<fs::path> expected = {"s3-f9-capture1-observed-s3-f9.png", "s3-f9-capture1-observed-s3-f9.txt"};
    EXPECT_EQ(written, expected);

    // An idle worker, its guard passed and its capture written (a second run folder: 3 more entries), ends at its
    // release too.
    FramebufferCaptureWorker idle(DiagnosticsOutput{base.path(), "ext4", kVolume});
    ASSERT_TRUE(idle.hand_off(capture));
    while (std::distance(fs::recursive_directory_iterator(base.path()), fs::recursive_directory_iterator()) < 9) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace
