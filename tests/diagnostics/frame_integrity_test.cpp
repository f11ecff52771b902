// Frame-integrity captures: pause tracking on a short settle interval, the six-capture limit, the busy slot,
// the volume refusal and the thread that cannot start, the files and report of one capture, and the shutdown
// that still writes the queued request.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "diagnostics/frame_integrity.h"
#include "fixtures/fixtures.h"

namespace {

namespace fs = std::filesystem;
namespace t = brisquelle::testing;
using namespace brisquelle;
using namespace std::chrono_literals;

const std::string kId = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
constexpr std::string_view kLimitLine = "perf.integrity.limit six captures déjà demandées ; relancer pour une autre série";
constexpr std::string_view kSkippedLine = "perf.integrity.skipped capture occupée ; aucune attente UI";

// The prepared frame of the given RGB bytes as the render thread makes it: opaque RGBX words.
std::shared_ptr<const PixelBuffer> buffer_of(const std::vector<std::uint8_t>& rgb) {
    // Three bytes per pixel become four: 12 bytes of RGB for a 2 × 2 frame need a buffer of 16.
    auto buffer = std::make_shared<PixelBuffer>(rgb.size() / 3 * 4);
    for (std::size_t p = 0; p < rgb.size() / 3; ++p) {  // a frame's Format_RGB32 words: B, G, R, 255
        // Pixel 1 of a test frame, R 7, G 13, B 29, becomes the bytes 29, 13, 7, 255.
        std::reverse_copy(rgb.data() + 3 * p, rgb.data() + 3 * p + 3, buffer->data() + 4 * p);
        buffer->data()[4 * p + 3] = 0xFF;
    }
    return buffer;
}

// A frame of w × h whose rgb0 words, prepared RGB and window image agree unless the test changes one.
struct Frame {
    // rgb0 has four bytes per pixel and rgb three, both filled from the same values; tests copy
    // and alter rgb to imitate a stage that damages the picture.
    std::uint32_t w, h;
    std::vector<std::uint8_t> rgb0, rgb;
    Frame(std::uint32_t width, std::uint32_t height) : w(width), h(height) {
        for (std::uint32_t i = 0; i < w * h; ++i) {
            // The three factors differ, so swapped channels or shifted pixels change the bytes.
            // The casts keep the values modulo 256 on large frames.
            const auto r = static_cast<std::uint8_t>(i * 7), g = static_cast<std::uint8_t>(i * 13),
                       b = static_cast<std::uint8_t>(i * 29);
            // The fourth byte is padding. A value that is neither 0 nor 255 shows whether it is
            // kept in the raw dump and dropped from the RGB one.
            rgb0.insert(rgb0.end(), {r, g, b, 0xEE});
            rgb.insert(rgb.end(), {r, g, b});
        }
    }
    // The sequence given here comes back as the f number in the folder name and as "sequence" in
    // the report.
    std::shared_ptr<const FrameCapture> source(std::uint64_t sequence) const {
        auto capture = std::make_shared<FrameCapture>();
        capture->rgb0 = PixelBuffer(rgb0.size());
        std::copy(rgb0.begin(), rgb0.end(), capture->rgb0.data());
        capture->frame_number = sequence;
        capture->width = w;
        capture->height = h;
        return capture;
    }
    QImage image(const std::vector<std::uint8_t>& bytes) const {
        QImage out(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB888);
        // Copies row by row because QImage aligns each scan line to 4 bytes: a 2-pixel RGB888 row
        // has 6 bytes of data but takes 8.
        for (std::uint32_t y = 0; y < h; ++y) std::copy_n(bytes.data() + y * w * 3, w * 3, out.scanLine(static_cast<int>(y)));
        return out;
    }
};

// Supplies a capture configuration whose callbacks record into the fixture. Trace lines can come
// from the capture thread, so traces_ is guarded by mutex_; arms_ and redraws_ have no lock and
// are read directly by the tests. The callbacks hold a pointer to the fixture, so a capture object
// must be destroyed before it, as a local of the test is.
class FrameIntegrity : public ::testing::Test {
protected:
    FrameIntegrity() {
        // The pause-settled timer needs an event loop; one application serves every test of the process.
        static int argc = 1;
        // QCoreApplication keeps references to argc and argv, so they have to live as long as the
        // application does.
        static char name[] = "frame_integrity_test";
        static char* argv[] = {name, nullptr};
        // Created on the first test and never deleted, so it outlives every fixture.
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        (void)app;
        answer(kId);
        saved_path_ = std::getenv("PATH");
        ::setenv("PATH", (bin_.path().string() + ":" + saved_path_).c_str(), 1);
    }
    ~FrameIntegrity() override { ::setenv("PATH", saved_path_.c_str(), 1); }

    // The findmnt stand-in answers this identifier.
    void answer(const std::string& id) {
        // Overwrites the script in place, so a test can change the answer before it asks for a
        // capture.
        t::write_file(bin_ / "findmnt", "#!/bin/sh\nprintf 'ext4 " + id + "\\n'\n");
        fs::permissions(bin_ / "findmnt", fs::perms::owner_all);
    }

    FrameIntegrityConfig config() {
        // 30 ms is the time a pause must hold before it counts as settled; the waits of 80 ms in
        // the tests are chosen to exceed it.
        FrameIntegrityConfig c{{root_.path(), "ext4", kId}, 30ms};
        c.trace = [this](std::string_view line) {
            std::lock_guard lock(mutex_);
            // The line is copied because a string_view does not own its text, which may be gone
            // once the callback returns.
            traces_.emplace_back(line);
            changed_.notify_all();
        };
        // The order of the five numbers is the one the tests expect in arms_: session, sequence,
        // capture, width, height.
        c.arm_framebuffer = [this](std::uint64_t session, std::uint64_t sequence, std::uint64_t capture,
                                   std::uint32_t w, std::uint32_t h) {
            arms_.push_back({session, sequence, capture, w, h});
        };
        return c;
    }

    CaptureWindow window(const QImage& image) {
        // The physical size agrees with the logical one at scale 1.5: 640 × 1.5 = 960 and 360 ×
        // 1.5 = 540. The picture is captured by value, so the state function may run after the
        // caller's image is gone.
        return {&lifetime_, [image] { return CaptureWindowState{image, {10, 20, 640, 360}, 1.5f, 960, 540}; },
                [this] { ++redraws_; }};
    }

    // Returns a copy taken under the lock, so callers can walk it while the capture thread adds
    // lines.
    std::vector<std::string> traces() {
        std::lock_guard lock(mutex_);
        return traces_;
    }
    // Waits (bounded) until `count` trace lines were written.
    bool wait_traces(std::size_t count) {
        // The condition is tested before waiting, so lines written earlier are counted and no
        // wake-up is lost. It gives false after 20 seconds. It blocks without running Qt events,
        // so timers on this thread do not fire meanwhile.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [&] { return traces_.size() >= count; });
    }
    // Gives the settle timer the event loop it needs; a plain sleep would let the time pass
    // without the timer firing.
    void process_for(std::chrono::milliseconds span) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < span.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::vector<std::string> capture_folders() {
        std::vector<std::string> names;
        const fs::path parent = root_ / ".build/diagnostics/frame-integrity";
        // Until something is written the parent does not exist, and iterating over it would throw.
        if (!fs::exists(parent)) return names;
        for (const auto& run : fs::directory_iterator(parent)) {
            for (const auto& capture : fs::directory_iterator(run)) names.push_back(capture.path().filename());
        }
        // Directory order is unspecified, so the names are sorted to make them comparable. The
        // capture number comes first in each name and has one digit, so this is also capture
        // order.
        std::sort(names.begin(), names.end());
        return names;
    }

    t::TempDir bin_, root_;
    std::string saved_path_;
    QObject lifetime_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> traces_;
    std::vector<std::array<std::uint64_t, 5>> arms_;
    int redraws_ = 0;
};

TEST(FirstByteDifference, EqualPrefixAndPosition) {
    const std::vector<std::uint8_t> a{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    auto b = a;
    EXPECT_EQ(first_byte_difference(a, b, 2).dump(), "null");
    // Different lengths are reported as such, although the 7 bytes present are all equal.
    EXPECT_EQ(first_byte_difference(a, std::span(b).first(7), 2).dump(), R"({"length_mismatch":true})");
    // Byte 4 is pixel 4 / 3 = 1, channel 4 mod 3 = 1; in a 2-wide frame that is x 1, y 0.
    b[4] = 0;  // second pixel, green
    EXPECT_EQ(first_byte_difference(a, b, 2).dump(), R"({"byte":4,"channel":1,"x":1,"y":0})");
    b[4] = a[4];
    // Byte 10 is pixel 3, channel 1; 3 mod 2 gives x 1 and 3 / 2 gives y 1.
    b[10] = 0;  // fourth pixel of a 2-wide frame: x 1, y 1
    EXPECT_EQ(first_byte_difference(a, b, 2).dump(), R"({"byte":10,"channel":1,"x":1,"y":1})");
}

// Follows one request through its three stages, libmpv, prepared and ui, with a single bit changed
// between the first two, so the report must blame that step alone.
TEST_F(FrameIntegrity, OneCaptureWritesEveryStageAndItsReport) {
    FrameIntegrityCapture captures(config());
    Frame frame(2, 2);
    auto prepared = frame.rgb;
    // Index 4 is the green of pixel 1, and 13 ^ 1 = 12, the value expected in the two later
    // pictures.
    prepared[4] ^= 0x01;  // the prepared stage loses one bit of the second pixel's green
    // The frame must be remembered before the request, under the same session number, since the
    // request carries only the window and the session.
    captures.remember_assigned_frame(3, 2, 2, buffer_of(prepared), frame.source(412));
    // The window shows the altered bytes too, so prepared and ui agree and "prepared_to_ui" is
    // null.
    captures.request(window(frame.image(prepared)), 3, kPauseAck);
    // The saved line is the signal that the files are complete, so nothing is read from disk
    // before it.
    ASSERT_TRUE(wait_traces(1));

    ASSERT_EQ(capture_folders(), std::vector<std::string>{"capture-0-s3-f412-pause-ack"});
    const fs::path run = fs::directory_iterator(root_ / ".build/diagnostics/frame-integrity")->path();
    // The run folder carries the process id at its end, which keeps runs of different processes
    // apart.
    EXPECT_EQ(run.filename().string().rfind("run-", 0), 0u);
    EXPECT_TRUE(run.filename().string().ends_with("-" + std::to_string(::getpid())));
    const fs::path folder = run / "capture-0-s3-f412-pause-ack";
    // The raw dump keeps the padding byte of each pixel; the .rgb file beside it has only 2 × 2 ×
    // 3 = 12 bytes.
    EXPECT_EQ(t::read_file(folder / "libmpv.rgb0"), std::string(frame.rgb0.begin(), frame.rgb0.end()));
    EXPECT_EQ(fs::file_size(folder / "libmpv.rgb"), 2u * 2 * 3);
    EXPECT_EQ(t::read_file(folder / "prepared.rgb"), std::string(prepared.begin(), prepared.end()));
    EXPECT_EQ(t::read_file(folder / "ui.rgb"), std::string(prepared.begin(), prepared.end()));
    for (const char* png : {"libmpv.png", "prepared.png", "ui.png"}) {
        const QImage image(QString::fromStdString((folder / png).string()));
        EXPECT_EQ(image.size(), QSize(2, 2)) << png;
        EXPECT_EQ(image.pixel(1, 0), png == std::string("libmpv.png") ? qRgb(7, 13, 29) : qRgb(7, 12, 29)) << png;
    }
    const std::string report = t::read_file(folder / "comparison.json");
    // The strides follow from the width of 2: 6 bytes per RGB row and 8 per rgb0 row. The
    // rectangle stays in logical units with its scale beside it.
    EXPECT_EQ(report,
              R"({"capture":0,"height":2,"prepared_to_ui":null,"rgb_stride":6,"scale":1.5,)"
              R"("scope":"assigned image before UI scaling, not window framebuffer or scanout","sequence":412,)"
              R"("session":3,"source_format":"rgb0","source_stride":8,)"
              R"("source_to_prepared":{"byte":4,"channel":1,"x":1,"y":0},"tag":"pause-ack",)"
              R"("video_rect_logical":[10.0,20.0,640.0,360.0],"width":2})");
    EXPECT_EQ(traces(), std::vector<std::string>{"perf.integrity.saved path=" + run.string() + " report=" + report});
    // The window backend is asked for the same frame at the window's physical size, and a redraw presents it.
    EXPECT_EQ(arms_, (std::vector<std::array<std::uint64_t, 5>>{{3, 412, 0, 960, 540}}));
    EXPECT_EQ(redraws_, 1);
}

// A capture with bad sizes ends in an error line and the thread goes on, so one object can serve
// all the cases.
TEST_F(FrameIntegrity, SizesOutOfRangeOrNotMatchingFailTheCapture) {
    struct Case {
        const char* what;
        std::uint32_t w, h, ui_w;
        const char* trace;
    };
    // 1920 × 1080 is accepted and a width of 1921 is not, even with only two rows. In the last
    // case the frame is 4 wide but the window's picture is 2. Three cases also stay below the
    // limit of six captures.
    const Case cases[] = {
        {"full HD", 1920, 1080, 1920, "perf.integrity.saved"},
        {"one column too wide", 1921, 2, 1921, "perf.integrity.error Dimensions de capture incohérentes"},
        {"window image of another size", 4, 2, 2, "perf.integrity.error Dimensions de capture incohérentes"},
    };
    FrameIntegrityCapture captures(config());
    std::size_t seen = 0;
    std::uint64_t session = 1;
    for (const Case& c : cases) {
        Frame frame(c.w, c.h);
        Frame ui(c.ui_w, c.h);
        captures.remember_assigned_frame(session, c.w, c.h, buffer_of(frame.rgb), frame.source(1));
        captures.request(window(ui.image(ui.rgb)), session, kPauseAck);
        // Waiting for each line before the next request keeps the slot free, as a request made too
        // early would be skipped.
        ASSERT_TRUE(wait_traces(++seen)) << c.what;
        // Only the start is compared, because a saved line goes on with its path and report.
        EXPECT_EQ(traces().back().rfind(c.trace, 0), 0u) << c.what << ": " << traces().back();
        ++session;
    }
}

TEST_F(FrameIntegrity, PausesGiveAckAndSettledUpToSixCaptures) {
    FrameIntegrityCapture captures(config());
    Frame frame(2, 2);
    const QImage image = frame.image(frame.rgb);
    captures.remember_assigned_frame(5, 2, 2, buffer_of(frame.rgb), frame.source(9));

    // Resumed within the settle interval: the acknowledgement only.
    captures.track_pause(window(image), 5, true);
    // The settle timer cannot fire during this wait, since no events run, so the resume below is
    // reported before it gets a chance.
    ASSERT_TRUE(wait_traces(1));
    captures.track_pause(window(image), 5, false);
    process_for(80ms);
    EXPECT_EQ(capture_folders(), std::vector<std::string>{"capture-0-s5-f9-pause-ack"});
    // The same status again changes nothing; statuses of another session's frame request nothing.
    captures.track_pause(window(image), 5, false);
    // The remembered frame belongs to session 5, so a pause of session 6 has nothing to capture.
    captures.track_pause(window(image), 6, true);
    process_for(80ms);
    EXPECT_EQ(traces().size(), 1u);

    // Pauses held past the interval: both tags, until the sixth capture; the seventh request is refused.
    std::size_t seen = 1;
    // One line exists already. Pause 0 adds captures 1 and 2, pause 1 adds 3 and 4, and pause 2
    // adds capture 5 and then the limit line in place of a settled one, which makes seven lines.
    for (int pause = 0; pause < 3; ++pause) {
        // Tracking reacts to a change of status, so the earlier pause has to be ended before a new
        // one can count.
        captures.track_pause(window(image), 5, false);
        captures.track_pause(window(image), 5, true);
        ASSERT_TRUE(wait_traces(++seen));
        // Runs events in slices of 10 ms until the settled line appears; going straight to
        // wait_traces would block the timer that produces it.
        for (int i = 0; i < 40 && traces().size() < seen + 1; ++i) process_for(10ms);
        ASSERT_TRUE(wait_traces(++seen));
    }
    const auto lines = traces();
    EXPECT_EQ(lines.back(), kLimitLine);
    EXPECT_EQ(capture_folders(),
              (std::vector<std::string>{"capture-0-s5-f9-pause-ack", "capture-1-s5-f9-pause-ack",
                                        "capture-2-s5-f9-pause-settled", "capture-3-s5-f9-pause-ack",
                                        "capture-4-s5-f9-pause-settled", "capture-5-s5-f9-pause-ack"}));
    // The refusal is logged once, and the folder list above shows that it wrote nothing.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), kLimitLine), 1);
}

TEST_F(FrameIntegrity, ABusySlotSkipsWithoutUsingTheLimitAndShutdownWritesWhatWaits) {
    std::mutex gate_mutex;
    std::condition_variable gate_changed;
    bool open = false;
    FrameIntegrityConfig c = config();
    // Holds the capture thread at a gate before its real body runs, so the first request is sure
    // to be still in the slot when the second arrives. The lambda refers to locals of the test,
    // which are declared before the capture object and so outlive it.
    c.spawn = [&](ThreadHandle::Body body) {
        return ThreadHandle::spawn("frame-capture", [&, body](std::stop_token stop) {
            std::unique_lock lock(gate_mutex);
            gate_changed.wait(lock, [&] { return open; });
            // The gate lock is released first, or the thread would keep it for as long as the body
            // runs.
            lock.unlock();
            body(stop);
        });
    };
    FrameIntegrityCapture captures(std::move(c));
    Frame frame(2, 2);
    captures.remember_assigned_frame(2, 2, 2, buffer_of(frame.rgb), frame.source(4));
    const CaptureWindow shown = window(frame.image(frame.rgb));
    captures.request(shown, 2, kPauseAck);      // waits in the slot: the thread is held
    captures.request(shown, 2, kPauseSettled);  // finds the slot taken
    // The skip line is written during the request itself, as the capture thread has not started
    // its work yet.
    EXPECT_EQ(traces(), std::vector<std::string>{std::string(kSkippedLine)});
    // Only the accepted request armed the window backend; a skipped one must not, since no capture
    // would match it.
    EXPECT_EQ(arms_.size(), 1u);

    // shut_down blocks this thread, so another one has to open the gate. The pause of 50 ms lets
    // the shutdown begin while the request is still waiting.
    std::thread opener([&] {
        std::this_thread::sleep_for(50ms);
        std::lock_guard lock(gate_mutex);
        open = true;
        gate_changed.notify_all();
    });
    captures.shut_down();  // joins after the waiting request is written
    opener.join();
    EXPECT_EQ(capture_folders(), std::vector<std::string>{"capture-0-s2-f4-pause-ack"});
    EXPECT_EQ(traces().back().rfind("perf.integrity.saved ", 0), 0u);
}

// Two ways to lose the capture thread: it ends itself when the volume is refused, or it never
// starts. Neither may throw or block the caller.
TEST_F(FrameIntegrity, ARefusedVolumeOrAThreadThatCannotStartEndsCapturesQuietly) {
    answer("00000000-0000-0000-0000-000000000000");
    Frame frame(2, 2);
    {
        FrameIntegrityCapture captures(config());
        captures.remember_assigned_frame(1, 2, 2, buffer_of(frame.rgb), frame.source(1));
        const CaptureWindow shown = window(frame.image(frame.rgb));
        captures.request(shown, 1, kPauseAck);
        ASSERT_TRUE(wait_traces(1));
        EXPECT_EQ(traces()[0], "perf.integrity.error montage ext4 non vérifié ; aucune capture écrite");
        // The thread has ended: a later request finds no receiver.
        for (int i = 0; i < 200 && traces().size() < 2; ++i) {
            // The error line may appear shortly before the thread has really ended, so the request
            // is repeated, with pauses of 5 ms, until one is turned away.
            captures.request(shown, 1, kPauseSettled);
            if (traces().size() < 2) std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(traces().size(), 2u);
        EXPECT_EQ(traces()[1], kSkippedLine);
    }
    // Checked after the block, when the capture object is destroyed. The root was empty at the
    // start, so .build itself must be gone as well.
    EXPECT_TRUE(fs::is_empty(root_.path())) << "the refused run folder and its parents are removed";

    // No lock is needed here, as the first capture object is gone and the second does not exist
    // yet.
    traces_.clear();
    arms_.clear();
    FrameIntegrityConfig c = config();
    // Replaces the thread start with a failure; its text must appear after the prefix in the
    // trace.
    c.spawn = [](ThreadHandle::Body) -> Result<ThreadHandle> { return error("Ressource temporairement indisponible"); };
    FrameIntegrityCapture captures(std::move(c));
    captures.remember_assigned_frame(1, 2, 2, buffer_of(frame.rgb), frame.source(1));
    captures.request(window(frame.image(frame.rgb)), 1, kPauseAck);
    // The second request adds no line: the failed start is reported once and later requests stay
    // silent.
    captures.request(window(frame.image(frame.rgb)), 1, kPauseSettled);
    EXPECT_EQ(traces(), std::vector<std::string>{
                            "perf.integrity.error Création du fil de capture : Ressource temporairement indisponible"});
    // With no thread to write the capture, the window backend is not asked for its frame.
    EXPECT_TRUE(arms_.empty());
}

}  // namespace
