// The playback code on the real libmpv, playing clips that ffmpeg makes at test time.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "core/console/console_modes.h"
#include "fixtures/fixtures.h"
#include "platform/memory.h"
#include "playback/libmpv.h"
#include "playback/playback_service.h"

using namespace brisquelle;
namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

std::string self_path() { return fs::read_symlink("/proc/self/exe").string(); }

// Runs one test of this binary again in a child with `env`.
brisquelle::testing::CommandResult rerun(const std::string& test, std::vector<std::string> env) {
    env.push_back("BRISQUELLE_TEST_CHILD=1");
    return brisquelle::testing::run_command({self_path(), "--gtest_filter=" + test}, env, std::chrono::seconds(60));
}
bool in_child() { return std::getenv("BRISQUELLE_TEST_CHILD") != nullptr; }

// Waits (bounded) for the first event of `session` that `want` accepts; fails on Error.
template <class E>
std::optional<E> wait_for(const PlaybackServiceHandle& service, std::uint64_t session) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        auto e = service.wait_event(milliseconds(100));
        if (!e || event_session(*e) != session) continue;
        if (auto* failed = std::get_if<event::Error>(&*e)) {
            ADD_FAILURE() << failed->message;
            return std::nullopt;
        }
        if (auto* wanted = std::get_if<E>(&*e)) return *wanted;
    }
    ADD_FAILURE() << "no event in time";
    return std::nullopt;
}

std::optional<VideoFrame> wait_frame(const PlaybackServiceHandle& service, std::uint64_t session) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto f = service.frame_mailbox()->take(); f && f->session == session) return std::move(f->frame);
        std::this_thread::sleep_for(milliseconds(10));
    }
    return std::nullopt;
}

// Anonymous memory the process holds (kB).
long anonymous_kib() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
        if (line.rfind("Anonymous:", 0) == 0) return std::stol(line.substr(10));
    }
    return 0;
}

StreamInfo stream_of(const std::string& url) {
    StreamInfo s;
    s.video_url = url;
    s.qualities = {"Auto"};
    return s;
}

}  // namespace

TEST(LibmpvLoader, MissingEntryPointFailsWithTheLoaderText) {
    auto loaded = load_libmpv_from(MISSING_ENTRY_POINT_LIBRARY);
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.error().message.find("undefined symbol: mpv_render_context_free"), std::string::npos)
        << loaded.error().message;
    auto missing = load_libmpv_from("/nonexistent/libmpv.so.2");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message.rfind(
                  "libmpv est introuvable ou une de ses dépendances manque (/nonexistent/libmpv.so.2): ", 0),
              0u);
    auto a = load_libmpv(), b = load_libmpv();
    ASSERT_TRUE(a.ok() && b.ok()) << a.error().message;
    EXPECT_EQ(a->get(), b->get());
}

// libmpv's codes get French words in the message (its own English stays in the trace); a code it does not define
// keeps its number only.
TEST(LibmpvErrors, CodesHaveFrenchWordsAndAnUnknownOneOnlyItsNumber) {
    auto lib = load_libmpv();
    ASSERT_TRUE(lib.ok()) << lib.error().message;
    const std::pair<int, const char*> cases[] = {
        {-1, "Erreur du lecteur (MPV -1) : file d’évènements pleine"},
        {-7, "Erreur du lecteur (MPV -7) : valeur d’option refusée"},
        {-10, "Erreur du lecteur (MPV -10) : propriété indisponible"},
        {-13, "Erreur du lecteur (MPV -13) : échec du chargement"},
        {-14, "Erreur du lecteur (MPV -14) : sortie audio impossible à initialiser"},
        {-17, "Erreur du lecteur (MPV -17) : format de fichier non reconnu ou fichier endommagé"},
        {-20, "Erreur du lecteur (MPV -20) : erreur non précisée"},
        {-21, "Erreur du lecteur (MPV -21)"},
        {-1000, "Erreur du lecteur (MPV -1000)"},
    };
    for (const auto& [code, message] : cases) {
        const Status status = mpv_error_text(**lib, code);
        ASSERT_FALSE(status.ok()) << code;
        EXPECT_EQ(status.error().message, message);
        EXPECT_EQ(status.error().code, code);
    }
    // Every code libmpv defines has words of its own, none of them libmpv's.
    std::set<std::string> words;
    for (int code = -1; code >= -20; --code) {
        const std::string message = mpv_error_text(**lib, code).error().message;
        const std::string prefix = "Erreur du lecteur (MPV " + std::to_string(code) + ") : ";
        ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
        const std::string own = (*lib)->mpv_error_string(code);
        EXPECT_EQ(message.find(own), std::string::npos) << message;
        EXPECT_TRUE(words.insert(message.substr(prefix.size())).second) << message;
    }
    EXPECT_TRUE(mpv_error_text(**lib, 0).ok());
}

// A file that cannot be opened ends with the French words of libmpv's code.
TEST(LibmpvService, AMissingFileEndsWithTheFrenchTextOfItsCode) {
    auto service = spawn_playback_service(SoftwareRenderMode{}, nullptr);
    ASSERT_TRUE(service.ok());
    ASSERT_TRUE(service->send(request::Open{stream_of("/nonexistent/clip.mp4"), 1, 0, 0, true, false, 30}));
    std::optional<std::string> failure;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!failure && std::chrono::steady_clock::now() < deadline) {
        auto e = service->wait_event(milliseconds(100));
        if (!e || event_session(*e) != 1) continue;
        if (const auto* failed = std::get_if<event::Error>(&*e)) failure = failed->message;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "Lecture interrompue : Erreur du lecteur (MPV -13) : échec du chargement. Vérifiez la "
                        "connexion et les codecs, puis réessayez.");
}

// A library that cannot be loaded fails the OpenGL attempt first: traced as the fallback, answered by one Error.
TEST(LibmpvLoader, UnloadableLibraryIsTracedAsAnOpenGlFallback) {
    if (in_child()) {
        PlaybackServiceParts parts;
        parts.requests = std::make_shared<RequestChannel>();
        parts.events = std::make_shared<EventChannel>();
        parts.config = std::make_shared<SoftwareRenderConfig>(SoftwareRenderMode{});
        parts.mailbox = std::make_shared<FrameMailbox>();
        parts.gl_slot = std::make_shared<GlVideoSlot>();
        parts.load_lib = [] { return Result<LibMpvRef>(error("libmpv absente")); };
        PlaybackService service(parts);
        parts.requests->send(request::Open{stream_of("file:///nowhere.mkv"), 1});
        service.pass();
        auto answer = parts.events->try_receive();
        ASSERT_TRUE(answer && std::holds_alternative<event::Error>(*answer));
        EXPECT_EQ(std::get<event::Error>(*answer).message, "libmpv absente");
        EXPECT_FALSE(parts.events->try_receive());
        return;
    }
    auto child = rerun("LibmpvLoader.UnloadableLibraryIsTracedAsAnOpenGlFallback", {"BRISQUELLE_PLAYER_TRACE=1"});
    ASSERT_EQ(child.exit_code, 0) << child.out << child.err;
    EXPECT_NE(child.err.find("perf.gl.fallback libmpv absente\n"), std::string::npos) << child.err;
}

TEST(LibmpvPlayer, CreationOptionsInOrder) {
    if (in_child()) {
        auto config = std::make_shared<SoftwareRenderConfig>(SoftwareRenderMode{});
        auto player = create_player(nullptr, PlayerSettings{-3, 140, false, true, 60}, SoftwareOutput{config});
        ASSERT_TRUE(player.ok()) << player.error().message;
        drop_player(std::move(player).value());
        return;
    }
    auto child = rerun("LibmpvPlayer.CreationOptionsInOrder", {"BRISQUELLE_PLAYER_TRACE=1"});
    ASSERT_EQ(child.exit_code, 0) << child.out << child.err;
    std::vector<std::string> keys;
    std::size_t at = 0;
    const std::string head = "player.option key=";
    while ((at = child.err.find(head, at)) != std::string::npos) {
        at += head.size();
        keys.push_back(child.err.substr(at, child.err.find(' ', at) - at));
    }
    const std::vector<std::string> expected = {
        "config", "terminal", "vo", "ao", "audio-fallback-to-null", "ytdl", "osd-level", "network-timeout", "idle",
        "load-scripts", "hwdec",
        "cache", "cache-on-disk", "demuxer-thread", "demuxer-readahead-secs", "cache-secs", "demuxer-max-bytes",
        "demuxer-max-back-bytes", "cache-pause", "cache-pause-initial", "cache-pause-wait", "demuxer-cache-wait",
        "start", "volume", "mute", "pause"};
    EXPECT_EQ(keys, expected);
    EXPECT_NE(child.err.find("perf.buffer.config target-secs=60 options=[(\"cache\", \"yes\"), "), std::string::npos);
    EXPECT_NE(child.err.find("player.drop.end"), std::string::npos);
}

TEST(LibmpvService, FramesAtTheRenderSizeThenReuseAfterStop) {
    brisquelle::testing::TempDir dir;
    const fs::path clip = brisquelle::testing::make_clip(dir.path(), {640, 360, 30, 3.0, false, "mp4"});
    auto service = spawn_playback_service(SoftwareRenderMode{}, nullptr);
    ASSERT_TRUE(service.ok());
    ASSERT_TRUE(service->send(request::Open{stream_of(clip.string()), 1, 0, 0, true, false, 30}));
    auto ready = wait_for<event::PlayerReady>(*service, 1);
    ASSERT_TRUE(ready);
    EXPECT_FALSE(ready->reused);
    ASSERT_TRUE(wait_for<event::Loaded>(*service, 1));
    auto frame = wait_frame(*service, 1);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 960u);
    EXPECT_EQ(frame->height, 540u);
    EXPECT_EQ(frame->pixels->size(), 960u * 540 * 4);

    ASSERT_TRUE(service->send(request::Stop{1}));
    ASSERT_TRUE(wait_for<event::Stopped>(*service, 1));
    ASSERT_TRUE(service->send(request::Open{stream_of(clip.string()), 2, 0, 0, true, false, 15}));
    ready = wait_for<event::PlayerReady>(*service, 2);
    ASSERT_TRUE(ready);
    EXPECT_TRUE(ready->reused);
    EXPECT_TRUE(wait_for<event::Loaded>(*service, 2));
}

TEST(LibmpvService, LavfiColourSourceArrivesWithItsColour) {
    auto service = spawn_playback_service(SoftwareRenderMode{SoftwareRenderMode::Kind::Ceiling, 720}, nullptr);
    ASSERT_TRUE(service.ok());
    // Pure red 1280×720: the Ceiling(720) rule keeps the size.
    ASSERT_TRUE(service->send(
        request::Open{stream_of("av://lavfi:color=c=red:s=1280x720:r=30"), 1, 0, 0, true, false, 30}));
    ASSERT_TRUE(wait_for<event::Loaded>(*service, 1));
    std::optional<VideoFrame> frame;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        frame = wait_frame(*service, 1);
        if (frame && frame->width == 1280) break;
    }
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->width, 1280u);
    ASSERT_EQ(frame->height, 720u);
    // A Format_RGB32 word: bytes blue, green, red, 255.
    const std::uint8_t* px = frame->pixels->data() + (360 * 1280 + 640) * 4;
    EXPECT_GT(px[2], 200);
    EXPECT_LT(px[1], 40);
    EXPECT_LT(px[0], 40);
    EXPECT_EQ(px[3], 255);
}

// On a machine without any sound output a clip with sound plays its picture to its end: an end of file, no error,
// and one notice of the missing output however often the playback restarts (a seek).
TEST(LibmpvService, WithoutSoundOutputAClipEndsWithOneNotice) {
    if (in_child()) {
        brisquelle::testing::TempDir dir;
        const fs::path clip = brisquelle::testing::make_clip(dir.path(), {320, 240, 30, 2.0, true, "mp4"});
        auto service = spawn_playback_service(SoftwareRenderMode{}, nullptr);
        ASSERT_TRUE(service.ok());
        ASSERT_TRUE(service->send(request::Open{stream_of(clip.string()), 1, 0, 100, false, false, 30}));
        std::vector<std::string> seen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && (seen.empty() || seen.back() != "ended")) {
            auto e = service->wait_event(milliseconds(100));
            if (!e || event_session(*e) != 1) continue;
            if (const auto* failed = std::get_if<event::Error>(&*e)) seen.push_back("error: " + failed->message);
            if (std::holds_alternative<event::Loaded>(*e)) seen.push_back("loaded");
            if (std::holds_alternative<event::NoSoundOutput>(*e)) {
                seen.push_back("no sound");
                ASSERT_TRUE(service->send(request::Command{Seek{0.5}, 1}));
            }
            if (std::holds_alternative<event::Ended>(*e)) seen.push_back("ended");
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"loaded", "no sound", "ended"}));
        return;
    }
    brisquelle::testing::TempDir folder;
    auto child = rerun("LibmpvService.WithoutSoundOutputAClipEndsWithOneNotice",
                       brisquelle::testing::no_sound_environment(folder.path()));
    EXPECT_EQ(child.exit_code, 0) << child.out << child.err;
}

// The decoder threads of a video leave their heaps full of freed frames as it closes: once the file has ended, the
// process has given back what they freed, video after video (some 10 MB of each 854 × 480 clip otherwise).
TEST(LibmpvService, AnEndedFileLeavesNoFreePagesInTheHeaps) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed blocks in quarantine";
#endif
    return_large_blocks_to_the_system();
    brisquelle::testing::TempDir dir;
    const fs::path clip = brisquelle::testing::make_clip(dir.path(), {854, 480, 30, 1.0, false, "mp4"});
    auto service = spawn_playback_service(SoftwareRenderMode{}, nullptr);
    ASSERT_TRUE(service.ok());
    long left_kib = 0;  // what the process still had to give back once each file had ended
    for (std::uint64_t session = 1; session <= 3; ++session) {
        ASSERT_TRUE(service->send(request::Open{stream_of(clip.string()), session, 0, 0, false, false, 30}));
        ASSERT_TRUE(wait_for<event::Loaded>(*service, session));
        ASSERT_TRUE(wait_for<event::Ended>(*service, session));
        const long held = anonymous_kib();
        return_free_pages_to_the_system();
        left_kib += held - anonymous_kib();
    }
    EXPECT_LT(left_kib, 8 * 1024);
}

// A video left before its end, for the next one or for the lists, sends no end of file that the service reads: the
// old player's threads leave their heaps full of freed frames and packets as it goes (3 to 5 MB here, against some
// 0.3 MB given back once the players are dropped; 55 to 110 MB in the window of a long session of videos changed).
TEST(LibmpvService, VideosLeftBeforeTheirEndLeaveNoFreePagesInTheHeaps) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed blocks in quarantine";
#endif
    return_large_blocks_to_the_system();
    brisquelle::testing::TempDir dir;
    const fs::path clip = brisquelle::testing::make_clip(dir.path(), {854, 480, 30, 6.0, false, "mp4"});
    auto service = spawn_playback_service(SoftwareRenderMode{}, nullptr);
    ASSERT_TRUE(service.ok());
    for (std::uint64_t session = 1; session <= 3; ++session) {
        // Another stream each time, as another video is: the service makes it a player of its own.
        const fs::path video = dir.path() / ("video-" + std::to_string(session) + ".mp4");
        fs::copy_file(clip, video);
        ASSERT_TRUE(service->send(request::Open{stream_of(video.string()), session, 0, 0, false, false, 30}));
        ASSERT_TRUE(wait_for<event::Loaded>(*service, session));
        // Left two seconds in, as a video tried and changed.
        std::optional<event::Status> status;
        do {
            status = wait_for<event::Status>(*service, session);
            ASSERT_TRUE(status);
        } while (status->time_pos < 2);
    }
    ASSERT_TRUE(service->send(request::Close{3}));
    ASSERT_TRUE(wait_for<event::Closed>(*service, 3));
    service->shutdown_playback_service();  // every player dropped, its core's threads joined
    const long held = anonymous_kib();
    return_free_pages_to_the_system();
    EXPECT_LT(held - anonymous_kib(), 1536);
}

TEST(ConsoleModes, DiagnosePlayerPrintsItsTwoLines) {
    if (in_child()) {
        std::exit(run_diagnose_player({}));
    }
    auto child = rerun("ConsoleModes.DiagnosePlayerPrintsItsTwoLines", {"BRISQUELLE_SW_RENDER= 720"});
    EXPECT_EQ(child.exit_code, 0) << child.err;
    EXPECT_EQ(child.err.find("BRISQUELLE_SW_RENDER : choisir 540, 720, 1080 ou adaptive\n"),
              0u)
        << child.err;
    const auto first_line = child.out.find("yt-dlp : ");
    ASSERT_NE(first_line, std::string::npos) << child.out;
    EXPECT_NE(child.out.find("\nlibmpv : initialisation, rendu logiciel et options du tampon 30 s vérifiés\n"),
              std::string::npos)
        << child.out;
}

TEST(ConsoleModes, DiagnoseRenderPlaysThreeSessions) {
    if (in_child()) {
        std::exit(run_diagnose_render({}));
    }
    brisquelle::testing::TempDir workspace;
    auto child = rerun("ConsoleModes.DiagnoseRenderPlaysThreeSessions",
                       {"BRISQUELLE_WORKSPACE_DIR=" + workspace.path().string()});
    EXPECT_EQ(child.exit_code, 0) << child.err;
    EXPECT_TRUE(child.out.ends_with(
              "\nlibmpv : 3 lectures, deux reprises après Arrêt sur le même cœur, images 960×540 non noires et "
              "changeantes, fermeture confirmée, profils de tampon 30/15/60 s appliqués. Affichage de la fenêtre et "
              "audio à vérifier séparément.\n"))
        << child.out;
    EXPECT_TRUE(fs::is_empty(workspace / ".build" / "tmp"));  // the clip is removed
}
