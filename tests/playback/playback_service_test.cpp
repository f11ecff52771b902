// The playback service on the libmpv stand-in, pass by pass in virtual time: sessions, reuse, stop and close
// answers, the idle expiry.

#include <future>
#include <thread>
#include <optional>

#include <gtest/gtest.h>

#include "fake_libmpv.h"
#include "fixtures/bounded_call.h"
#include "fixtures/fixtures.h"
#include "playback/playback_service.h"
#include "service_run.h"

using namespace brisquelle;
using Words = std::vector<std::string>;

namespace {

// Resets the stand-in (its render thread finds no frame) and yields its loader.
std::function<Result<LibMpvRef>()> reset_stand_in() {
    fake_mpv::reset();
    fake_mpv::state().update_flags = 0;
    return [] { return Result<LibMpvRef>(fake_mpv::binding()); };
}

struct ServiceRun : service_test::ServiceRun {
    ServiceRun() : service_test::ServiceRun(reset_stand_in(), nullptr) {}
    std::vector<Words> take_commands() {
        std::lock_guard lock(fake_mpv::state().mutex);
        return std::exchange(fake_mpv::state().commands, {});
    }
};

StreamInfo clip_stream() {
    StreamInfo s;
    s.video_url = "https://media.example/clip.mp4";
    s.headers = {"Referer: https://www.example/"};
    s.qualities = {"Auto"};
    s.height = 360;
    return s;
}

request::Open open(std::uint64_t session, int buffer = 30, double start = 0) {
    return request::Open{clip_stream(), session, start, 70, false, false, buffer};
}

// A service on a thread of its own, on the stand-in's loader and `clock`; `parts` are those it was built from.
PlaybackServiceHandle start_service(std::function<Result<LibMpvRef>()> load, const Clock& clock,
                                    PlaybackServiceParts& parts) {
    parts.requests = std::make_shared<RequestChannel>();
    parts.events = std::make_shared<EventChannel>();
    parts.config = std::make_shared<SoftwareRenderConfig>(SoftwareRenderMode{});
    parts.mailbox = std::make_shared<FrameMailbox>();
    parts.clock = &clock;
    parts.load_lib = std::move(load);
    auto thread = ThreadHandle::spawn("mpv-service", [parts](std::stop_token stop) {
        PlaybackService(parts).run(stop);
    });
    EXPECT_TRUE(thread.ok());
    return PlaybackServiceHandle(parts.requests, parts.events, parts.config, parts.mailbox,
                                 std::move(thread).value());
}

// Polls `done` until it holds, within a bound that only a hang reaches.
template <class Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

template <class E>
const E& only(const std::vector<PlaybackEvent>& events) {
    EXPECT_EQ(events.size(), 1u);
    static const E none{};
    if (events.size() != 1 || !std::holds_alternative<E>(events[0])) return none;
    return std::get<E>(events[0]);
}

}  // namespace

TEST(PlaybackService, OlderSessionsIgnoredStopWithoutPlayerAndOneIdleExpiry) {
    ServiceRun run;
    EXPECT_EQ(only<event::Stopped>(run.pass({request::Stop{5}})).session, 5u);
    EXPECT_TRUE(run.pass({open(4), request::Stop{4}, request::Close{4}}).empty());
    EXPECT_TRUE(run.pass({request::Command{Volume{10}, 4}, request::LiveSeek{std::nullopt, 6}}).empty());
    EXPECT_FALSE(run.service->has_player());

    run.clock.advance(std::chrono::seconds(299));
    EXPECT_TRUE(run.pass().empty());
    run.clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(only<event::Closed>(run.pass()).session, 5u);
    run.clock.advance(std::chrono::seconds(400));
    EXPECT_TRUE(run.pass().empty());
    EXPECT_EQ(only<event::Closed>(run.pass({request::Close{5}})).session, 5u);
}

TEST(PlaybackService, ReusesOnlyAStoppedPlayerAndSendsOnlyTheChangedBufferOptions) {
    ServiceRun run;
    auto ready = only<event::PlayerReady>(run.pass({open(1)}));
    EXPECT_FALSE(ready.reused);
    EXPECT_EQ(run.take_commands(), (std::vector<Words>{{"loadfile", "https://media.example/clip.mp4", "replace"}}));

    // Same stream while playing: a new player; the old one is dropped beside the service.
    EXPECT_FALSE(only<event::PlayerReady>(run.pass({open(2)})).reused);
    EXPECT_TRUE(fake_mpv::wait_for_cores_alive(1));
    run.take_commands();

    EXPECT_EQ(only<event::Stopped>(run.pass({request::Stop{2}})).session, 2u);
    EXPECT_EQ(run.take_commands(), (std::vector<Words>{{"stop"}}));
    ready = only<event::PlayerReady>(run.pass({open(3, 15, 12.5)}));
    EXPECT_TRUE(ready.reused);
    EXPECT_EQ(ready.session, 3u);
    // This library is older than client API 2.3: the four-word "loadfile".
    EXPECT_EQ(run.take_commands(), (std::vector<Words>{
                                       {"set", "options/demuxer-readahead-secs", "15"},
                                       {"set", "options/cache-secs", "15"},
                                       {"set", "options/demuxer-max-bytes", "33554432"},
                                       {"set", "options/demuxer-max-back-bytes", "4194304"},
                                       {"set", "volume", "70"},
                                       {"set", "mute", "no"},
                                       {"set", "pause", "no"},
                                       {"loadfile", "https://media.example/clip.mp4", "replace", "start=12.5"},
                                   }));
    // Same target again: no buffer command.
    run.pass({request::Stop{4}});
    run.take_commands();
    EXPECT_TRUE(only<event::PlayerReady>(run.pass({open(4, 15)})).reused);
    EXPECT_EQ(run.take_commands().front(), (Words{"set", "volume", "70"}));
}

// A Close is answered, and the next Open makes its player, while libmpv still destroys the closed core; the
// service's end waits for that core.
TEST(PlaybackService, ACloseIsAnsweredWhileItsCoreIsStillBeingDestroyed) {
    ServiceRun run;
    EXPECT_FALSE(only<event::PlayerReady>(run.pass({open(1)})).reused);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    fake_mpv::state().on_terminate = [released] { released.wait_for(std::chrono::seconds(20)); };

    EXPECT_EQ(only<event::Closed>(run.pass({request::Close{1}})).session, 1u);
    EXPECT_FALSE(only<event::PlayerReady>(run.pass({open(2)})).reused);
    {
        std::lock_guard lock(fake_mpv::state().mutex);
        EXPECT_EQ(fake_mpv::state().cores_alive, 2) << "the closed core was destroyed before the service went on";
    }
    release.set_value();
    EXPECT_TRUE(fake_mpv::wait_for_cores_alive(1));
    EXPECT_TRUE(run.pass({request::Shutdown{}}).empty());
    std::lock_guard lock(fake_mpv::state().mutex);
    EXPECT_EQ(fake_mpv::state().cores_alive, 0);
}

TEST(PlaybackService, InvalidStartOnReuseDropsTheSoftwarePlayer) {
    ServiceRun run;
    run.pass({open(1)});
    run.pass({request::Stop{1}});
    auto error = only<event::Error>(run.pass({open(2, 30, -1)}));
    EXPECT_EQ(error.message, "Position de reprise invalide");
    EXPECT_EQ(error.session, 2u);
    EXPECT_FALSE(run.service->has_player());
    EXPECT_EQ(fake_mpv::state().cores_alive, 0);
    // The next Open creates a new player.
    EXPECT_FALSE(only<event::PlayerReady>(run.pass({open(3)})).reused);
}

TEST(PlaybackService, EventsStatusAndVideoInfoCarryTheSession) {
    ServiceRun run;
    run.pass({open(7)});
    {
        std::lock_guard lock(fake_mpv::state().mutex);
        fake_mpv::state().doubles = {{"video-params/w", 640}, {"video-params/h", 360}, {"time-pos", 1.5}};
        fake_mpv::state().strings["hwdec-current"] = "no";
    }
    fake_mpv::push_event(MPV_EVENT_FILE_LOADED);
    auto events = run.pass();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<event::Loaded>(events[0]).session, 7u);
    // The status comes from the properties libmpv announced: no blocking read is made for it.
    fake_mpv::state().property_reads = 0;
    run.clock.advance(std::chrono::milliseconds(200));
    events = run.pass();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<event::VideoInfo>(events[0]), (event::VideoInfo{7, 640, 360, std::string("no")}));
    EXPECT_EQ(std::get<event::Status>(events[1]).time_pos, 1.5);
    {
        std::lock_guard lock(fake_mpv::state().mutex);
        fake_mpv::state().doubles["time-pos"] = 2.5;
        fake_mpv::state().flags["pause"] = 1;
    }
    run.clock.advance(std::chrono::milliseconds(200));
    const event::Status status = only<event::Status>(run.pass());  // the same VideoInfo is not repeated
    EXPECT_EQ(status.time_pos, 2.5);
    EXPECT_TRUE(status.pause);
    EXPECT_EQ(fake_mpv::state().property_reads, 0);

    // While stopped, player events are lost and no status is sent.
    run.pass({request::Stop{7}});
    fake_mpv::push_end_file(0, 0);
    run.clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(run.pass().empty());
}

// Until a status carries a loaded file's duration, the window plays the video but cannot seek: that status goes
// out in the pass where libmpv has announced the duration, with the load or after it, without waiting for the
// poll; the statuses after it keep the poll's pace.
TEST(PlaybackService, TheFirstDurationOfALoadedFileGoesOutAtOnce) {
    const auto set_double = [](const std::string& name, double value) {
        std::lock_guard lock(fake_mpv::state().mutex);
        fake_mpv::state().doubles[name] = value;
    };
    for (const bool with_the_load : {true, false}) {
        SCOPED_TRACE(with_the_load ? "announced with the load" : "announced after the load");
        ServiceRun run;
        run.pass({open(7)});
        set_double("time-pos", 0);
        run.clock.advance(std::chrono::milliseconds(200));
        EXPECT_EQ(only<event::Status>(run.pass()).duration, 0);  // still loading

        if (with_the_load) set_double("duration", 20);
        fake_mpv::push_event(MPV_EVENT_FILE_LOADED);
        std::vector<PlaybackEvent> events = run.pass();
        ASSERT_FALSE(events.empty());
        EXPECT_TRUE(std::holds_alternative<event::Loaded>(events.front()));
        events.erase(events.begin());
        if (!with_the_load) {
            EXPECT_TRUE(events.empty());
            set_double("duration", 20);
            events = run.pass();
        }
        EXPECT_EQ(only<event::Status>(events).duration, 20);
        EXPECT_TRUE(run.pass().empty());
        run.clock.advance(std::chrono::milliseconds(200));
        EXPECT_EQ(only<event::Status>(run.pass()).duration, 20);
    }
}

// Every command carries its session as reply identifier: on a reused player, the late failure of a command sent
// for the session before is not reported as the new session's error, nor does it drop the player.
TEST(PlaybackService, LateCommandReplyOfAnEarlierSessionIsNotTheNextSessionsError) {
    ServiceRun run;
    run.pass({open(1)});
    run.pass({request::Stop{2}});
    ASSERT_TRUE(only<event::PlayerReady>(run.pass({open(3)})).reused);
    {
        std::lock_guard lock(fake_mpv::state().mutex);
        const auto& ids = fake_mpv::state().command_reply_ids;
        // loadfile of session 1, stop of session 2, then the reuse's volume, mute, pause and loadfile.
        EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 3, 3, 3, 3}));
    }
    fake_mpv::push_command_reply(2, -12);
    fake_mpv::push_command_reply(1, -12);
    EXPECT_TRUE(run.pass().empty());
    EXPECT_TRUE(run.service->has_player());

    // The session's own failed command is its error.
    fake_mpv::push_command_reply(3, -12);
    const event::Error error = only<event::Error>(run.pass());
    EXPECT_EQ(error.session, 3u);
    EXPECT_EQ(error.message, "Erreur du lecteur (MPV -12) : échec de la commande");
}

// libmpv reports a stream that stopped coming as an end of file (after what its cache held), and withdraws the
// position just before: an end well before the known length of a non-live file is an interruption, where it
// stopped; an end near the length, of a live stream or of a file of unknown length is the end.
TEST(PlaybackService, AnEndWellBeforeTheKnownLengthIsAnInterruption) {
    struct Case {
        const char* name;
        double position;
        std::optional<double> duration;
        bool live;
        int error;  // the end's error: 0, or the failed sound output that libmpv keeps as the outcome
        bool interrupted;
    };
    const Case cases[] = {
        {"cut at a quarter", 17.6, 60, false, 0, true},
        {"cut, without sound output", 17.6, 60, false, MPV_ERROR_AO_INIT_FAILED, true},
        {"played to the end", 59.97, 60, false, 0, false},
        {"within five seconds of the end", 55.5, 60, false, 0, false},
        {"live", 17.6, 60, true, 0, false},
        {"length unknown", 17.6, std::nullopt, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceRun run;
        request::Open opening = open(1);
        if (c.live) opening.stream.selection["active_live"] = true;
        run.pass({opening});
        {
            std::lock_guard lock(fake_mpv::state().mutex);
            fake_mpv::state().doubles["time-pos"] = 0;
            if (c.duration) fake_mpv::state().doubles["duration"] = *c.duration;
        }
        fake_mpv::push_event(MPV_EVENT_FILE_LOADED);
        run.pass();
        {
            std::lock_guard lock(fake_mpv::state().mutex);
            fake_mpv::state().doubles["time-pos"] = c.position;
        }
        run.pass();
        {
            std::lock_guard lock(fake_mpv::state().mutex);
            fake_mpv::state().doubles.erase("time-pos");
        }
        fake_mpv::push_end_file(c.error == 0 ? MPV_END_FILE_REASON_EOF : MPV_END_FILE_REASON_ERROR, c.error);
        std::vector<PlaybackEvent> ends;
        for (PlaybackEvent& e : run.pass()) {
            if (!std::holds_alternative<event::Status>(e) && !std::holds_alternative<event::NoSoundOutput>(e)) {
                ends.push_back(std::move(e));
            }
        }
        ASSERT_EQ(ends.size(), 1u);
        if (c.interrupted) {
            ASSERT_TRUE(std::holds_alternative<event::Interrupted>(ends[0]));
            const auto& cut = std::get<event::Interrupted>(ends[0]);
            EXPECT_EQ(cut.session, 1u);
            EXPECT_EQ(cut.position, c.position);
            EXPECT_EQ(cut.duration, *c.duration);
        } else {
            EXPECT_EQ(std::get<event::Ended>(ends[0]).session, 1u);
        }
    }
}

// A sound output that goes away while the file plays (its server died: libmpv falls back to its null output) is
// looked for again every 5 s while the video plays, by reloading the output; not while paused, and no more once a
// real output plays again. A file whose playback never had one is left alone.
TEST(PlaybackService, ALostSoundOutputIsLookedForAgainWhileTheVideoPlays) {
    using namespace std::chrono_literals;
    ServiceRun run;
    const auto set = [](auto change) {
        std::lock_guard lock(fake_mpv::state().mutex);
        change(fake_mpv::state());
    };
    const auto retries = [&] {
        int n = 0;
        for (const Words& words : run.take_commands()) n += words == Words{"ao-reload"};
        return n;
    };
    set([](fake_mpv::State& s) {
        s.doubles = {{"time-pos", 1}, {"duration", 20}, {"track-list/count", 2}};
        s.strings = {{"track-list/0/type", "video"}, {"track-list/1/type", "audio"}, {"current-ao", "null"}};
    });
    run.pass({open(1)});
    fake_mpv::push_event(MPV_EVENT_FILE_LOADED);
    fake_mpv::push_event(MPV_EVENT_PLAYBACK_RESTART);  // no output opened
    run.pass();
    run.clock.advance(30s);
    run.pass();
    EXPECT_EQ(retries(), 0) << "a file that never had a sound output";

    set([](fake_mpv::State& s) { s.strings["current-ao"] = "pulse"; });
    fake_mpv::push_event(MPV_EVENT_PLAYBACK_RESTART);
    run.pass();
    run.clock.advance(30s);
    run.pass();
    EXPECT_EQ(retries(), 0) << "the sound plays";

    set([](fake_mpv::State& s) { s.strings["current-ao"] = "null"; });  // the server died
    run.pass();
    EXPECT_LE(run.service->idle_wait(run.clock.now()), Duration(5s));
    run.clock.advance(4900ms);
    run.pass();
    EXPECT_EQ(retries(), 0);
    run.clock.advance(100ms);
    run.pass();
    EXPECT_EQ(retries(), 1);
    run.clock.advance(5s);
    run.pass();
    EXPECT_EQ(retries(), 1);

    // Paused: no look, and nothing due.
    set([](fake_mpv::State& s) { s.flags["pause"] = 1; });
    run.pass();
    run.clock.advance(200ms);
    run.pass();
    EXPECT_EQ(run.service->idle_wait(run.clock.now()), std::nullopt);
    run.clock.advance(60s);
    run.pass();
    EXPECT_EQ(retries(), 0);
    // Playing again: the look that was due.
    set([](fake_mpv::State& s) { s.flags["pause"] = 0; });
    run.pass();
    EXPECT_EQ(retries(), 1);

    // The server came back and the output with it: no more looks.
    set([](fake_mpv::State& s) { s.strings["current-ao"] = "pulse"; });
    run.pass();
    run.clock.advance(30s);
    run.pass();
    EXPECT_EQ(retries(), 0);
}

// Between passes the loop waits for a request or the player's news, and otherwise only for what is due: the
// status at the poll's pace while the position moves, one status after a change while it does not, the idle
// expiry of a stopped service. A paused, stopped or closed player has nothing due.
TEST(PlaybackService, WaitsOnlyForWhatIsDue) {
    using namespace std::chrono_literals;
    ServiceRun run;
    const auto wait = [&] { return run.service->idle_wait(run.clock.now()); };
    const auto announce = [](const char* name, auto value) {
        std::lock_guard lock(fake_mpv::state().mutex);
        if constexpr (std::is_same_v<decltype(value), bool>) {
            fake_mpv::state().flags[name] = value ? 1 : 0;
        } else {
            fake_mpv::state().doubles[name] = value;
        }
    };
    EXPECT_EQ(wait(), std::nullopt);
    run.pass({request::Stop{1}});
    EXPECT_EQ(wait(), Duration(300s));
    run.clock.advance(120s);
    EXPECT_EQ(wait(), Duration(180s));
    run.clock.advance(180s);
    EXPECT_EQ(wait(), Duration::zero());
    EXPECT_EQ(only<event::Closed>(run.pass()).session, 1u);
    EXPECT_EQ(wait(), std::nullopt);

    // A file that loads: what libmpv first announces makes one status, and then nothing is due.
    const std::vector<PlaybackEvent> opened = run.pass({open(2)});
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<event::Status>(opened[1]));
    EXPECT_EQ(wait(), std::nullopt);

    // Playing: a status every 200 ms.
    announce("time-pos", 1.0);
    EXPECT_TRUE(run.pass().empty());
    EXPECT_EQ(wait(), Duration(200ms));
    for (const double position : {1.2, 1.4}) {
        run.clock.advance(200ms);
        announce("time-pos", position);
        EXPECT_EQ(only<event::Status>(run.pass()).time_pos, position);
        EXPECT_EQ(wait(), Duration(200ms));
    }

    // Paused: the status that says so, then nothing, however long it stays.
    announce("pause", true);
    run.clock.advance(200ms);
    EXPECT_TRUE(only<event::Status>(run.pass()).pause);
    EXPECT_EQ(wait(), std::nullopt);
    run.clock.advance(60s);
    EXPECT_TRUE(run.pass().empty());
    EXPECT_EQ(wait(), std::nullopt);
    // A seek while paused is announced: its status goes out, once.
    announce("time-pos", 9.0);
    EXPECT_EQ(only<event::Status>(run.pass()).time_pos, 9.0);
    EXPECT_EQ(wait(), std::nullopt);
    // Playing again: the pace again.
    announce("pause", false);
    run.clock.advance(200ms);
    EXPECT_FALSE(only<event::Status>(run.pass()).pause);
    EXPECT_EQ(wait(), Duration(200ms));

    // Stopped: only the idle expiry.
    run.pass({request::Stop{3}});
    EXPECT_EQ(wait(), Duration(300s));
    run.pass({request::Close{4}});
    EXPECT_FALSE(run.service->has_player());
    EXPECT_EQ(wait(), std::nullopt);
}

// Running on its thread, a service at rest (its player paused, nothing due) makes no pass at all until libmpv
// announces something, the render thread publishes a frame or a request comes.
TEST(PlaybackService, AtRestPassesOnlyForNewsOrARequest) {
    auto load = reset_stand_in();
    fake_mpv::state().flags["pause"] = 1;
    brisquelle::testing::ManualClock clock;
    PlaybackServiceParts parts;
    PlaybackServiceHandle service = start_service(load, clock, parts);
    const auto next = [&]<class E>(E) -> std::optional<E> {
        while (auto event = service.wait_event(std::chrono::seconds(20))) {
            if (const E* e = std::get_if<E>(&*event)) return *e;
        }
        return std::nullopt;
    };
    const auto reads = [] {
        std::lock_guard lock(fake_mpv::state().mutex);
        return fake_mpv::state().event_reads;
    };
    ASSERT_TRUE(service.send(open(1)));
    ASSERT_TRUE(next(event::PlayerReady{}));
    // The first announcements are due in a status 200 ms later on the service's clock; news brings the pass.
    clock.advance(std::chrono::milliseconds(200));
    fake_mpv::push_event(MPV_EVENT_IDLE);
    const auto paused = next(event::Status{});
    ASSERT_TRUE(paused);
    EXPECT_TRUE(paused->pause);

    // The pass that sent the status may still be draining, and the clock's step and the news may each have brought
    // one: the service is at rest once its reads stop.
    int at_rest = reads();
    for (int settling = 0; settling < 50; ++settling) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (reads() == at_rest) break;
        at_rest = reads();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(reads(), at_rest) << "the service looked at its player without news";

    fake_mpv::push_event(MPV_EVENT_IDLE);
    EXPECT_TRUE(eventually([&] { return reads() > at_rest; }));
    {
        std::lock_guard lock(fake_mpv::state().mutex);
        fake_mpv::state().update_flags = MPV_RENDER_UPDATE_FRAME;
    }
    fake_mpv::announce_frame();
    std::optional<SessionFrame> frame;
    EXPECT_TRUE(eventually([&] { return (frame = parts.mailbox->take()).has_value(); }));
    ASSERT_TRUE(service.send(request::Stop{2}));
    EXPECT_TRUE(next(event::Stopped{}));
    brisquelle::testing::finish_within(std::chrono::seconds(10), "stopping a service at rest",
                                       [&] { service.shutdown_playback_service(); });
}

// The sleeping thread wakes for a request, and the handle's stop ends its sleep.
TEST(PlaybackService, ASleepingServiceAnswersAndStops) {
    auto service = spawn_playback_service(SoftwareRenderMode{}, nullptr);
    ASSERT_TRUE(service.ok());
    ASSERT_TRUE(service->send(request::Stop{1}));
    auto event = service->wait_event(std::chrono::seconds(10));
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(std::get<event::Stopped>(*event).session, 1u);
    brisquelle::testing::finish_within(std::chrono::seconds(10), "stopping a sleeping service",
                                       [&] { service->shutdown_playback_service(); });
}

// Moving over a live player or service stops and joins what it owned first; a hang here used to last for ever.
TEST(OwningHandles, MovingOverAPlayerShutsItDownFirst) {
    reset_stand_in();
    auto config = std::make_shared<SoftwareRenderConfig>(SoftwareRenderMode{});
    auto first = create_player_with(fake_mpv::binding(), nullptr, PlayerSettings{}, SoftwareOutput{config});
    auto second = create_player_with(fake_mpv::binding(), nullptr, PlayerSettings{}, SoftwareOutput{config});
    ASSERT_TRUE(first.ok() && second.ok());
    auto alive = [] {
        std::lock_guard lock(fake_mpv::state().mutex);
        return std::pair{fake_mpv::state().cores_alive, fake_mpv::state().contexts_alive};
    };
    ASSERT_EQ(alive(), (std::pair{2, 2}));
    Player& kept = **first;
    brisquelle::testing::finish_within(std::chrono::seconds(10), "move-assigning a player",
                                       [&] { kept = std::move(**second); });
    EXPECT_EQ(alive(), (std::pair{1, 1}));
    EXPECT_TRUE(kept.render_thread.joinable());
    EXPECT_FALSE((*second)->render_thread.joinable());
    EXPECT_EQ((*second)->core, nullptr);
    EXPECT_TRUE(kept.shut_down());
    EXPECT_EQ(alive(), (std::pair{0, 0}));
}

// Dropping a software player: a playing core is stopped, and its events read up to "idle", before the render
// thread frees its context (libmpv's video thread would otherwise hold the free for 200 ms); an idle core, or one
// that cannot tell, is dropped at once.
TEST(OwningHandles, DroppingASoftwarePlayerClosesAPlayingOutputFirst) {
    struct Case {
        const char* name;
        std::optional<int> idle_active;
        std::size_t stops;
    };
    for (const Case& c : {Case{"playing", 0, 1}, Case{"idle", 1, 0}, Case{"unknown", std::nullopt, 0}}) {
        SCOPED_TRACE(c.name);
        reset_stand_in();
        auto config = std::make_shared<SoftwareRenderConfig>(SoftwareRenderMode{});
        auto player = create_player_with(fake_mpv::binding(), nullptr, PlayerSettings{}, SoftwareOutput{config});
        ASSERT_TRUE(player.ok());
        {
            std::lock_guard lock(fake_mpv::state().mutex);
            if (c.idle_active) fake_mpv::state().flags["idle-active"] = *c.idle_active;
            fake_mpv::state().commands.clear();
        }
        fake_mpv::push_event(MPV_EVENT_IDLE);
        brisquelle::testing::finish_within(std::chrono::seconds(10), "dropping a player",
                                           [&] { drop_player(std::move(player).value()); });
        std::lock_guard lock(fake_mpv::state().mutex);
        EXPECT_EQ(fake_mpv::state().commands, std::vector<Words>(c.stops, Words{"stop"}));
        EXPECT_EQ(fake_mpv::state().events.size(), c.stops == 1 ? 0u : 1u);  // read up to "idle" when stopped
        EXPECT_EQ(fake_mpv::state().contexts_alive, 0);
        EXPECT_EQ(fake_mpv::state().cores_alive, 0);
    }
}

TEST(OwningHandles, MovingOverAServiceStopsItAndDropsItsPlayer) {
    auto load = reset_stand_in();
    auto start = [&] {
        PlaybackServiceParts parts;
        return start_service(load, SteadyClock::instance(), parts);
    };
    auto ready = [](const PlaybackServiceHandle& service) {
        while (auto event = service.wait_event(std::chrono::seconds(10))) {
            if (std::holds_alternative<event::PlayerReady>(*event)) return true;
        }
        return false;
    };
    auto cores = [] {
        std::lock_guard lock(fake_mpv::state().mutex);
        return fake_mpv::state().cores_alive;
    };
    PlaybackServiceHandle first = start();
    PlaybackServiceHandle second = start();
    ASSERT_TRUE(first.send(open(1)) && second.send(open(1)));
    ASSERT_TRUE(ready(first) && ready(second));
    ASSERT_EQ(cores(), 2);
    brisquelle::testing::finish_within(std::chrono::seconds(10), "move-assigning a service",
                                       [&] { first = std::move(second); });
    EXPECT_EQ(cores(), 1);
    EXPECT_FALSE(second.send(request::Close{2})) << "a moved-from handle refuses requests";
    while (first.poll_event()) {
    }
    // A request sent just before the release is still carried out.
    EXPECT_TRUE(first.send(request::Close{2}));
    brisquelle::testing::finish_within(std::chrono::seconds(10), "stopping a service",
                                       [&] { first.shutdown_playback_service(); });
    EXPECT_EQ(cores(), 0);
    auto closed = first.poll_event();
    ASSERT_TRUE(closed && std::holds_alternative<event::Closed>(*closed));
    EXPECT_EQ(std::get<event::Closed>(*closed).session, 2u);
    EXPECT_FALSE(first.send(request::Close{3}));
}
