// The resolve thread's body in virtual time: preload, extraction, and the wait for an announced live.
#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "tools/youtube/stream_resolve.h"

namespace {

using namespace brisquelle;
using namespace std::chrono_literals;

// `unix_seconds_now` returns this constant on each call, while `clock` moves with the probes and
// sleeps. Announced starts are given as offsets from it, so `kNow + 5` asks for five seconds
// measured on `clock`.
constexpr double kNow = 1'718'000'000.0;

// Fakes around one run of the worker. Time passes only in `probe` (100 ms) and `sleep` (the
// duration asked for), so counts and durations are exact and no real waiting happens.
struct Harness {
    brisquelle::testing::ManualClock clock;
    SharedCancel cancel = std::make_shared<CancelFlag>(false);
    std::optional<double> announced_start;
    bool with_audio = true;
    // Counts video and audio probes together. With 2, the list holds three URLs when the third
    // probe compares 3 > 2, so that probe is the first to answer; with 0 the very first one does.
    int ready_after_probes = -1;  // -1: never ready
    std::vector<std::string> probed;
    std::vector<Duration> sleeps;
    int extractions = 0;
    Status preload = {};
    std::function<void()> on_sleep;

    ResolveServices services() {
        ResolveServices s;
        s.preload_player_library = [this] { return preload; };
        // The expected values are those `run()` puts in the request. The flag is compared by
        // address: extraction has to watch the very flag the requester can set, since a copy would
        // miss a later cancel.
        s.extract = [this](std::string_view id, StreamQuality quality, std::uint32_t ceiling,
                           const CancelFlag* flag) -> Result<StreamInfo> {
            ++extractions;
            EXPECT_EQ(id, "dQw4w9WgXcQ");
            EXPECT_EQ(quality, StreamQuality::lines(480));
            EXPECT_EQ(ceiling, 720u);
            EXPECT_EQ(flag, cancel.get());
            StreamInfo info;
            info.video_url = "https://v/";
            if (with_audio) info.audio_url = "https://a/";
            info.headers = {"User-Agent: x"};
            info.announced_start = announced_start;
            return info;
        };
        s.probe = [this](const std::string& url, const std::vector<std::string>& headers, const CancelFlag*) {
            // The probes must carry the headers that extraction returned with the URLs.
            EXPECT_EQ(headers, std::vector<std::string>{"User-Agent: x"});
            probed.push_back(url);
            clock.advance(100ms);  // curl's own time
            return ready_after_probes >= 0 && static_cast<int>(probed.size()) > ready_after_probes;
        };
        s.clock = &clock;
        s.unix_seconds_now = [] { return kNow; };
        s.sleep = [this](Duration d) {
            sleeps.push_back(d);
            clock.advance(d);
            // The hook runs once the clock has moved, like a cancel that arrives while the worker
            // sleeps and is found on waking.
            if (on_sleep) on_sleep();
        };
        return s;
    }

    StreamResolved run() {
        return resolve_stream_worker(
            ResolveRequest{VideoEntry{.id = "dQw4w9WgXcQ"}, StreamQuality::lines(480), cancel, 7, 720}, services());
    }
};

TEST(ResolveStream, NoAnnouncedStartOrStartInThePastSendsAtOnce) {
    // The third case is the boundary: a start equal to the present leaves zero seconds to wait and
    // counts as already started. None of the three may cost even one probe.
    for (std::optional<double> start : {std::optional<double>{}, std::optional<double>{kNow - 30},
                                        std::optional<double>{kNow}}) {
        Harness h;
        h.announced_start = start;
        const StreamResolved resolved = h.run();
        EXPECT_EQ(resolved.session, 7u);
        ASSERT_TRUE(resolved.result.ok());
        EXPECT_EQ(resolved.result->video_url, "https://v/");
        EXPECT_TRUE(h.probed.empty());
        EXPECT_TRUE(h.sleeps.empty());
    }
}

TEST(ResolveStream, WaitIsBoundedByFifteenSecondsWhenTheStreamNeverAnswers) {
    Harness h;
    // The 40 s to the start exceed the 15 s limit, so the limit decides.
    h.announced_start = kNow + 40;
    const Instant begin = h.clock.now();
    const StreamResolved resolved = h.run();
    ASSERT_TRUE(resolved.result.ok());  // the StreamInfo goes out whether or not the stream answered
    // 43 rounds of 350 ms bring the clock to 15.05 s, and the 44th probe ends at 15.15 s, inside
    // the 400 ms margin.
    const Duration waited = h.clock.now() - begin;
    EXPECT_GE(waited, 15s);
    EXPECT_LT(waited, 15s + 400ms);
    // The video is probed first; the audio only once the video answers.
    EXPECT_TRUE(std::all_of(h.probed.begin(), h.probed.end(), [](auto& u) { return u == "https://v/"; }));
    // Sleeps lie only between probes: the run ends on a probe, with no sleep after it.
    EXPECT_EQ(h.probed.size(), h.sleeps.size() + 1);
    EXPECT_EQ(h.probed.size(), 44u);  // 350 ms per round, the last probe at or after the deadline
    for (Duration d : h.sleeps) EXPECT_EQ(d, 250ms);
}

TEST(ResolveStream, StartAFewSecondsAheadEndsAfterThoseSeconds) {
    Harness h;
    // Here the start comes before the 15 s limit. Fourteen rounds take 4.9 s and the fifteenth
    // probe ends at exactly 5.0 s, so the lower bound has to include 5 s.
    h.announced_start = kNow + 5;
    const Instant begin = h.clock.now();
    ASSERT_TRUE(h.run().result.ok());
    EXPECT_GE(h.clock.now() - begin, 5s);
    EXPECT_LT(h.clock.now() - begin, 5s + 400ms);
}

TEST(ResolveStream, ReadyWhenVideoAndAudioAnswer) {
    Harness h;
    h.announced_start = kNow + 10;
    h.ready_after_probes = 2;  // probes 1 and 2 fail, then every probe answers
    ASSERT_TRUE(h.run().result.ok());
    // Two rounds fail on the video and sleep; in the third the video answers and the audio is
    // probed at once, without a sleep between them. Four probes and two sleeps result.
    EXPECT_EQ(h.probed, (std::vector<std::string>{"https://v/", "https://v/", "https://v/", "https://a/"}));
    EXPECT_EQ(h.sleeps.size(), 2u);

    Harness video_only;
    video_only.announced_start = kNow + 10;
    // Without an audio URL, the video's answer alone ends the wait.
    video_only.with_audio = false;
    video_only.ready_after_probes = 0;
    ASSERT_TRUE(video_only.run().result.ok());
    EXPECT_EQ(video_only.probed, std::vector<std::string>{"https://v/"});
}

TEST(ResolveStream, CancelDuringTheWait) {
    Harness h;
    h.announced_start = kNow + 40;
    int sleeps = 0;
    h.on_sleep = [&] {
        if (++sleeps == 3) h.cancel->store(true);
    };
    const StreamResolved resolved = h.run();
    ASSERT_FALSE(resolved.result.ok());
    EXPECT_EQ(resolved.result.error().message, "Chargement annulé.");
    // The flag is set in the third sleep, so a fourth probe would mean the worker did not look at
    // it on waking.
    EXPECT_EQ(h.probed.size(), 3u);

    Harness before;
    before.announced_start = kNow + 40;
    // A flag set before the run must stop it ahead of the first probe, not after one round.
    before.cancel->store(true);
    EXPECT_EQ(before.run().result.error().message, "Chargement annulé.");
    EXPECT_TRUE(before.probed.empty());
}

TEST(ResolveStream, FailuresBecomeTheResult) {
    Harness h;
    h.preload = error("libmpv est introuvable ou une de ses dépendances manque (x): y");
    const StreamResolved resolved = h.run();
    EXPECT_EQ(resolved.session, 7u);
    EXPECT_EQ(resolved.result.error().message, "libmpv est introuvable ou une de ses dépendances manque (x): y");
    // Preload comes before extraction, and its failure ends the run there. The message goes out
    // unchanged, under the request's own session number.
    EXPECT_EQ(h.extractions, 0);

    Harness other;  // the services capture their harness: it must outlive the run
    ResolveServices failing = other.services();
    failing.extract = [](std::string_view, StreamQuality, std::uint32_t, const CancelFlag*) -> Result<StreamInfo> {
        return error("Cette qualité est indisponible. Essayez Auto ou une résolution inférieure.");
    };
    // The replaced `extract` ignores its arguments, so an empty entry and a null cancel flag are
    // enough to reach its error.
    const StreamResolved failed = resolve_stream_worker(ResolveRequest{{}, {}, nullptr, 9, 720}, failing);
    EXPECT_EQ(failed.session, 9u);
    EXPECT_EQ(failed.result.error().message,
              "Cette qualité est indisponible. Essayez Auto ou une résolution inférieure.");
}

TEST(ReadinessProbe, Arguments) {
    // The order is part of the check: curl honours `--disable` only as the first option, and `--`
    // keeps the URL from being read as one. `--range 0-0` asks for a single byte, and
    // `--write-out` puts the status on a line of its own after the body.
    EXPECT_EQ(readiness_probe_arguments("https://v/", {"User-Agent: x", "Origin: o"}),
              (std::vector<std::string>{"--disable", "--silent", "--location", "--max-redirs", "3", "--proto",
                                        "=https", "--max-time", "3", "--connect-timeout", "2", "--range", "0-0",
                                        "--output", "-", "--write-out", "\n%{http_code}", "--header",
                                        "User-Agent: x", "--header", "Origin: o", "--", "https://v/"}));
}

}  // namespace
