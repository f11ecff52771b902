// Pure parts of the playback code: command words, buffer profiles, render sizes, the pressure step-down, pixel
// conversion, node conversion, sanitised texts, live windows and thread statistics.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fake_libmpv.h"
#include "playback/live_timeline.h"
#include "playback/player.h"
#include "playback/player_commands.h"
#include "playback/player_stats.h"
#include "playback/render_config.h"
#include "playback/video_pixels.h"

using namespace brisquelle;
using Words = std::vector<std::string>;

// Values that can be brought into range are clamped, and values that make no sense are refused.
// Number formatting is checked too, because libmpv receives each argument as text.
TEST(PlayerCommandWords, ChecksAndClamps) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    // A volume of 150 becomes 100 and a speed of 0.1 becomes 0.25. Seek times are not clamped at
    // the top: 1e21 is written with all its digits and no exponent. Negative zero is not below
    // zero, so it is accepted and keeps its sign.
    const std::vector<std::pair<PlayerCommand, Words>> accepted = {
        {TogglePause{}, {"cycle", "pause"}},
        {Seek{0}, {"seek", "0", "absolute"}},
        {Seek{-0.0}, {"seek", "-0", "absolute"}},
        {Seek{12.5}, {"seek", "12.5", "absolute"}},
        {Seek{1e21}, {"seek", "1000000000000000000000", "absolute"}},
        {Volume{150}, {"set", "volume", "100"}},
        {Volume{-5}, {"set", "volume", "0"}},
        {Mute{true}, {"set", "mute", "yes"}},
        {Speed{8}, {"set", "speed", "4"}},
        {Speed{0.1}, {"set", "speed", "0.25"}},
        {StopPlayback{}, {"stop"}},
    };
    for (const auto& [command, words] : accepted) {
        auto got = player_command_words(command);
        ASSERT_TRUE(got.ok()) << words[0];
        EXPECT_EQ(*got, words);
    }
    // A negative seek is an error, whereas a negative volume was clamped above. NaN compares false
    // with every bound, so clamping cannot bring it into range and it has to be refused
    // explicitly.
    for (const PlayerCommand& refused : {PlayerCommand{Seek{-1}}, PlayerCommand{Seek{inf}}, PlayerCommand{Seek{nan}},
                                         PlayerCommand{Volume{nan}}, PlayerCommand{Speed{nan}}}) {
        auto got = player_command_words(refused);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().message, "Commande du lecteur invalide");
    }
}

TEST(PlayerCommands, NulWordAndLibmpvRefusal) {
    fake_mpv::reset();
    auto lib = fake_mpv::binding();
    mpv_handle* h = lib->mpv_create();
    // The explicit length 3 keeps the NUL inside the string; built from the literal alone, the
    // word would end at "a". libmpv takes C strings and would see that same shortened word.
    auto nul = send_player_command(*lib, h, {"set", std::string("a\0b", 3)});
    ASSERT_FALSE(nul.ok());
    EXPECT_EQ(nul.error().message, "Commande invalide");
    EXPECT_TRUE(fake_mpv::state().commands.empty());
    // An empty word list is not refused: it reaches libmpv as one command of zero words, and the
    // next line expects exactly that single empty entry.
    EXPECT_TRUE(send_player_command(*lib, h, {}).ok());
    EXPECT_EQ(fake_mpv::state().commands, std::vector<Words>{Words{}});
    fake_mpv::state().command_status = -4;
    auto refused = send_player_command(*lib, h, {"loadfile"});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "Erreur du lecteur (MPV -4) : paramètre invalide");
}

// Eight events give five notices, in the order they were queued. The successful reply, the video
// reconfiguration and the stop produce none, so the indexes below skip them.
TEST(PlayerEvents, DrainTurnsEventsIntoNotices) {
    fake_mpv::reset();
    auto lib = fake_mpv::binding();
    mpv_handle* h = lib->mpv_create();
    fake_mpv::push_event(MPV_EVENT_COMMAND_REPLY, 0);
    fake_mpv::push_event(MPV_EVENT_COMMAND_REPLY, -12);
    fake_mpv::push_event(MPV_EVENT_FILE_LOADED);
    fake_mpv::push_event(MPV_EVENT_VIDEO_RECONFIG);
    fake_mpv::push_end_file(2, 0);   // stop: nothing
    fake_mpv::push_end_file(4, 0);   // error without code
    fake_mpv::push_end_file(4, -13);
    // Reason 0 is libmpv's normal end of file, the only one of these four endings reported as
    // FileEnded.
    fake_mpv::push_end_file(0, 0);
    auto notices = drain_player_events(*lib, h);
    ASSERT_EQ(notices.size(), 5u);
    EXPECT_EQ(std::get<PlayerFailure>(notices[0]).message, "Erreur du lecteur (MPV -12) : échec de la commande");
    EXPECT_TRUE(std::holds_alternative<FileLoaded>(notices[1]));
    EXPECT_EQ(std::get<PlayerFailure>(notices[2]).message,
              "Lecture interrompue : flux indisponible. Vérifiez la connexion et les codecs, puis réessayez.");
    EXPECT_EQ(std::get<PlayerFailure>(notices[3]).message,
              "Lecture interrompue : Erreur du lecteur (MPV -13) : échec du chargement. Vérifiez la connexion et les "
              "codecs, puis réessayez.");
    EXPECT_TRUE(std::holds_alternative<FileEnded>(notices[4]));

    // One drain stops after 64 and leaves the rest queued, so a flood of events cannot hold the
    // caller: 70 events come out as 64, then 6.
    for (int i = 0; i < 70; ++i) fake_mpv::push_event(MPV_EVENT_FILE_LOADED);
    EXPECT_EQ(drain_player_events(*lib, h).size(), 64u);
    EXPECT_EQ(drain_player_events(*lib, h).size(), 6u);
}

// libmpv plays the picture alone when no audio output opens, and ends such a file with reason error and
// MPV_ERROR_AO_INIT_FAILED: an end of file, told as a missing sound output. Another error code stays an error.
TEST(PlayerEvents, MissingSoundOutputIsANoticeAndTheFileStillEnds) {
    fake_mpv::reset();
    auto lib = fake_mpv::binding();
    mpv_handle* h = lib->mpv_create();
    // Each call drains the queue, so it names only the notices of events pushed since the previous
    // call. Every notice type not listed here falls through to "error".
    const auto kinds = [&] {
        std::vector<std::string> names;
        for (const auto& notice : drain_player_events(*lib, h)) {
            names.push_back(std::holds_alternative<FileEnded>(notice)                ? "ended"
                            : std::holds_alternative<SoundOutputUnavailable>(notice) ? "no sound"
                            : std::holds_alternative<SoundOutputOpen>(notice)        ? "sound"
                            : std::holds_alternative<FileLoaded>(notice)             ? "loaded"
                                                                                     : "error");
        }
        return names;
    };
    using Names = std::vector<std::string>;
    auto& state = fake_mpv::state();

    // A file with a sound track: the playback starts without an output (the track dropped, or played into the
    // null output), then with one.
    state.doubles["track-list/count"] = 2;
    state.strings["track-list/0/type"] = "video";
    state.strings["track-list/1/type"] = "audio";
    fake_mpv::push_event(MPV_EVENT_PLAYBACK_RESTART);
    EXPECT_EQ(kinds(), Names{"no sound"});
    // A "null" output discards the sound, so it must be reported just like a missing one.
    state.strings["current-ao"] = "null";
    fake_mpv::push_event(MPV_EVENT_PLAYBACK_RESTART);
    EXPECT_EQ(kinds(), Names{"no sound"});
    state.strings["current-ao"] = "pulse";
    fake_mpv::push_event(MPV_EVENT_PLAYBACK_RESTART);
    EXPECT_EQ(kinds(), Names{"sound"});
    // A file without sound needs no output.
    state.strings.erase("current-ao");
    // The entry track-list/1/type still says "audio", but with a count of 1 it lies past the end
    // of the list and must not be taken for a sound track. Neither sound notice is then expected.
    state.doubles["track-list/count"] = 1;
    fake_mpv::push_event(MPV_EVENT_PLAYBACK_RESTART);
    EXPECT_EQ(kinds(), Names{});

    fake_mpv::push_end_file(4, MPV_ERROR_AO_INIT_FAILED);
    // The order matters: the sound notice comes before the end of the file. The extra parentheses
    // keep the macro from splitting its arguments at the comma between the braces.
    EXPECT_EQ(kinds(), (Names{"no sound", "ended"}));
    fake_mpv::push_end_file(4, MPV_ERROR_LOADING_FAILED);
    EXPECT_EQ(kinds(), Names{"error"});
}

TEST(BufferProfiles, SecondsAndBudgets) {
    // Returns "?" for an option that is absent, so a missing or renamed option fails the
    // comparison with a readable value.
    auto value = [](int seconds, const std::string& name) {
        for (auto& [n, v] : buffer_profile_options(seconds))
            if (n == name) return v;
        return std::string("?");
    };
    EXPECT_EQ(buffer_profile_options(30).size(), 11u);
    // The byte budget grows in steps with the seconds: 32 MiB for 15, 64 MiB for 45 and 128 MiB
    // for 60.
    EXPECT_EQ(value(60, "demuxer-max-bytes"), "134217728");
    EXPECT_EQ(value(60, "demuxer-max-back-bytes"), "16777216");
    EXPECT_EQ(value(15, "demuxer-max-bytes"), "33554432");
    // The profile function does not validate its input: 45 seconds gives a full profile here,
    // although validate_buffer_seconds refuses it below. Callers must validate the user's choice
    // first.
    EXPECT_EQ(value(45, "cache-secs"), "45");
    EXPECT_EQ(value(45, "demuxer-readahead-secs"), "45");
    EXPECT_EQ(value(45, "demuxer-max-bytes"), "67108864");
    for (int ok : {15, 30, 60}) EXPECT_EQ(*validate_buffer_seconds(ok), ok);
    for (int bad : {0, 14, 31, 45, 61}) {
        EXPECT_EQ(validate_buffer_seconds(bad).error().message, "Choisissez un tampon de 15, 30 ou 60 secondes.");
    }
}

// The size keeps the video's proportions, is never larger than the video and is rounded down to
// even numbers. Ceiling 720 fits 1920x800 into 1280x720: the width limits the scale to 2/3, 800
// becomes 533.3, then 532. The same rounding turns 3x3 into 2x2. Adaptive follows the display,
// while Ceiling ignores it, and a 0x0 video yields 960x540.
TEST(RenderSize, Rule) {
    using K = SoftwareRenderMode::Kind;
    struct Case {
        SoftwareRenderMode mode;
        FrameSize video, display;
        FrameSize expected;
    };
    const std::vector<Case> cases = {
        {{K::Adaptive, 0}, {1920, 1080}, {1280, 720}, {1280, 720}},
        {{K::Adaptive, 0}, {1920, 1080}, {3840, 2160}, {1920, 1080}},
        {{K::Ceiling, 720}, {1920, 800}, {960, 540}, {1280, 532}},
        {{K::Ceiling, 1080}, {640, 360}, {960, 540}, {640, 360}},
        {{K::Adaptive, 0}, {640, 360}, {3840, 2160}, {640, 360}},
        {{K::Ceiling, 720}, {3, 3}, {960, 540}, {2, 2}},
        {{K::Ceiling, 720}, {0, 0}, {960, 540}, {960, 540}},
        {{K::Stable, 0}, {1920, 1080}, {3840, 2160}, {960, 540}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render_size(c.mode, c.video, c.display, 1080), c.expected)
            << render_mode_name(c.mode) << " " << c.video.width << "x" << c.video.height;
    }
}

TEST(RenderSizer, SustainedPressureStepsDownOnceAfterWarmUp) {
    SoftwareRenderConfig config({SoftwareRenderMode::Kind::Ceiling, 1080});
    // Width and height travel as one packed value, so a reader gets both from the same write.
    config.video_size = pack_size({1920, 1080});
    // The sizer keeps looking at this config, as the generation change at the end shows, so the
    // config must outlive it.
    RenderSizer sizer(config);
    using std::chrono::milliseconds;
    // Feeds one frame with its work time and a 34 ms interval, at the size the sizer currently
    // asks for, as a render loop would. The result is empty unless this frame triggers a step
    // down.
    auto frame = [&](milliseconds work) { return sizer.after_frame(work, milliseconds(34), sizer.next_size()); };
    // Warm-up: 88 frames of 34 ms stay below 3 s and are never judged.
    for (int i = 0; i < 88; ++i) ASSERT_FALSE(frame(milliseconds(40)));
    // Counting continues after the 88 warm-up frames, so the step comes at frame 103, after 103 x
    // 34 = 3502 ms. The limit of 100 ends the loop if no step ever comes.
    int frames = 0;
    std::optional<std::string> line;
    while (!line && frames < 100) ++frames, line = frame(milliseconds(40));
    EXPECT_EQ(frames, 15);
    EXPECT_EQ(*line,
              "perf.render-fallback from=1920x1080 to=1280x720 work-ms=40.000 reason=sustained-render-or-ui-pressure");
    EXPECT_EQ(sizer.next_size(), (FrameSize{1280, 720}));
    // Work of 35 ms at 30 fps is not pressure: the score stays down.
    for (int i = 0; i < 300; ++i) ASSERT_FALSE(frame(milliseconds(35)));
    // A new session restores 1080 lines.
    config.generation.fetch_add(1);
    // The new generation is noticed by next_size itself; no further frame has to be judged first.
    EXPECT_EQ(sizer.next_size(), (FrameSize{1920, 1080}));
}

TEST(RenderSizer, FiveHundredFortyLinesNeverStepDownAndStableIsNotJudged) {
    SoftwareRenderConfig ceiling({SoftwareRenderMode::Kind::Ceiling, 720});
    ceiling.video_size = pack_size({960, 540});
    ceiling.source_rate = 0;  // taken as 1 frame per second
    RenderSizer sizer(ceiling);
    // At 1 frame per second, 2 s of work is well over the time available, and 200 such frames run
    // far past the warm-up. Only the 540-line floor can explain that no step is reported.
    for (int i = 0; i < 200; ++i) ASSERT_FALSE(sizer.after_frame(std::chrono::seconds(2), std::chrono::seconds(2), {960, 540}));
    SoftwareRenderConfig stable({SoftwareRenderMode::Kind::Stable, 0});
    stable.video_size = pack_size({1920, 1080});
    RenderSizer stable_sizer(stable);
    for (int i = 0; i < 200; ++i) {
        ASSERT_FALSE(stable_sizer.after_frame(std::chrono::seconds(1), std::chrono::seconds(1), {960, 540}));
    }
}

TEST(VideoPixels, Rgb0ToRgbxKeepsTheColoursAndMakesThePaddingByteOpaque) {
    // 37 pixels: the sixteen-pixel path twice, the four-pixel path and the tail; padding bytes set to garbage.
    std::vector<std::uint8_t> rgb0;
    // The first byte differs from pixel to pixel, so a pixel skipped, repeated or swapped between
    // the paths changes the result. The varying fourth byte shows that the input padding is
    // overwritten and not copied.
    for (int i = 0; i < 37; ++i) rgb0.insert(rgb0.end(), {std::uint8_t(0x11 + i), 0x22, 0x33, std::uint8_t(0xA0 + i)});
    std::vector<std::uint8_t> rgbx(4 * 37, 0);
    convert_rgb0_to_rgbx(rgb0.data(), rgbx.data(), 37);
    for (int i = 0; i < 37; ++i) {
        // Comparing as int makes a failure print numbers, not characters; the index streamed after
        // it tells which path the pixel went through.
        EXPECT_EQ((std::vector<int>{rgbx[4 * i], rgbx[4 * i + 1], rgbx[4 * i + 2], rgbx[4 * i + 3]}),
                  (std::vector<int>{0x11 + i, 0x22, 0x33, 0xFF}))
            << i;
    }
    // The diagnostics' packed RGB of the same words: six bytes for two pixels, no padding.
    EXPECT_EQ(rgb_of_rgbx(rgb0.data(), 2), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x12, 0x22, 0x33}));
    PixelBuffer buffer(100);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % 64, 0u);
    // Marks the last byte before shrinking: if the buffer grew back over memory it had kept, the
    // old 7 would reappear unless resize clears it.
    buffer.data()[99] = 7;
    buffer.resize(50);
    buffer.resize(100);
    EXPECT_EQ(buffer.data()[99], 0);  // regrown bytes are zero
}

TEST(MpvNodes, ConversionLimits) {
    std::vector<mpv_node> numbers(100);
    for (int i = 0; i < 100; ++i) numbers[i].format = MPV_FORMAT_INT64, numbers[i].u.int64 = i;
    // The node lists only point at the test's own vectors and arrays, which must stay alive during
    // the conversion. Nothing here was allocated by libmpv, so no node is freed through it.
    mpv_node_list number_list{100, numbers.data(), nullptr};
    mpv_node array{};
    array.format = MPV_FORMAT_NODE_ARRAY;
    array.u.list = &number_list;
    // Arrays are cut at 64 entries, which bounds the size of the result whatever libmpv returns.
    EXPECT_EQ(mpv_node_to_value(array, 0).size(), 64u);

    mpv_node nan{};
    nan.format = MPV_FORMAT_DOUBLE;
    nan.u.double_ = std::nan("");
    mpv_node text{};
    text.format = MPV_FORMAT_STRING;
    // The byte 0xFF is never valid UTF-8. It has to become U+FFFD (EF BF BD), since dump() throws
    // on invalid UTF-8 by default.
    text.u.string = const_cast<char*>("a\xff");
    // The same NaN sits under "samples" and "n". It survives as null under "n", as JSON has no
    // NaN, while the "samples" entry is dropped altogether. The output order differs from the
    // input because the JSON object sorts its keys.
    mpv_node values[3] = {nan, text, nan};
    char* keys[3] = {const_cast<char*>("samples"), const_cast<char*>("t"), const_cast<char*>("n")};
    mpv_node_list map_list{3, values, keys};
    mpv_node map{};
    map.format = MPV_FORMAT_NODE_MAP;
    map.u.list = &map_list;
    EXPECT_EQ(mpv_node_to_value(map, 0).dump(), "{\"n\":null,\"t\":\"a\xef\xbf\xbd\"}");

    // Seven nested arrays: the seventh level is null.
    std::vector<mpv_node> nested(7);
    std::vector<mpv_node_list> lists(7);
    // Both vectors already have their final size, so the pointers taken here stay valid. The
    // innermost array is empty and has no value pointer.
    for (int i = 6; i >= 0; --i) {
        nested[i].format = MPV_FORMAT_NODE_ARRAY;
        lists[i] = mpv_node_list{i == 6 ? 0 : 1, i == 6 ? nullptr : &nested[i + 1], nullptr};
        nested[i].u.list = &lists[i];
    }
    // Depth starts at 0, so nested[0] to nested[5] become the six brackets and nested[6], at depth
    // 6, is replaced by null even though it is an empty array.
    EXPECT_EQ(mpv_node_to_value(nested[0], 0).dump(), "[[[[[[null]]]]]]");
}

TEST(MpvText, SanitisedPropertyAndListOptionChecks) {
    fake_mpv::reset();
    auto lib = fake_mpv::binding();
    mpv_handle* h = lib->mpv_create();
    fake_mpv::state().strings["video-codec"] = "h264 (High)/x_y+z-1.0";
    fake_mpv::state().strings["hwdec-current"] = "a[b],c:é";
    fake_mpv::state().strings["current-vo"] = std::string(200, 'v');
    EXPECT_EQ(*read_mpv_property_sanitized(*lib, h, "video-codec"), "h264 (High)/x_y+z-1.0");
    // Characters outside the accepted set become one underscore each. The é takes two bytes in
    // UTF-8 but gives a single underscore, so replacement works by character and not by byte.
    EXPECT_EQ(*read_mpv_property_sanitized(*lib, h, "hwdec-current"), "a_b__c__");
    EXPECT_EQ(*read_mpv_property_sanitized(*lib, h, "current-vo"), std::string(96, 'v'));
    // An unknown property gives an empty result, so callers must check before using the value.
    EXPECT_FALSE(read_mpv_property_sanitized(*lib, h, "missing"));

    EXPECT_EQ(set_mpv_string_list_option(*lib, h, std::string("k\0", 2), {}).error().message, "Option invalide");
    EXPECT_EQ(set_mpv_string_list_option(*lib, h, "k", {std::string("v\0", 2)}).error().message,
              "Valeur d’option invalide");
    // Both refusals happen before the option is set, so no half-checked list reaches libmpv.
    EXPECT_TRUE(fake_mpv::state().options.empty());
    // An empty list is still written, as "[]", which is how a list set for an earlier stream gets
    // cleared.
    EXPECT_TRUE(set_mpv_string_list_option(*lib, h, "http-header-fields", {}).ok());
    EXPECT_EQ(fake_mpv::state().options.back(), (std::pair<std::string, std::string>{"http-header-fields", "[]"}));
}

TEST(LiveTimeline, Windows) {
    // Bounds are passed as JSON values and not doubles, so that a case can supply a wrong type,
    // such as the string "0" below.
    auto ranges = [](std::vector<std::pair<nlohmann::json, nlohmann::json>> rs) {
        nlohmann::json state = {{"seekable-ranges", nlohmann::json::array()}};
        for (auto& [s, e] : rs) state["seekable-ranges"].push_back({{"start", s}, {"end", e}});
        return state;
    };
    using W = std::optional<LiveTimeline>;
    // Ranges that touch are joined: 0-10 and 10-30 form one window 0-30 around position 25.
    EXPECT_EQ(live_timeline_from(ranges({{0, 10}, {10, 30}}), true, 25), W(LiveTimeline{0, 30}));
    // The gap from 10 to 12 leaves two separate ranges, and no window is given even though
    // position 5 lies inside the first.
    EXPECT_EQ(live_timeline_from(ranges({{0, 10}, {12, 30}}), true, 5), W());
    // The ranges arrive out of order and overlap; they still join into 0-40, so the result does
    // not depend on their order.
    EXPECT_EQ(live_timeline_from(ranges({{20, 40}, {0, 25}}), true, 30), W(LiveTimeline{0, 40}));
    // The position is inside this range, but 1.5 seconds is too short to be offered as a window.
    EXPECT_EQ(live_timeline_from(ranges({{100, 101.5}}), true, 100.5), W());
    EXPECT_EQ(live_timeline_from(ranges({{100, 102}}), true, 99), W());
    EXPECT_EQ(live_timeline_from(ranges({{5, 5}}), true, 5), W());
    EXPECT_EQ(live_timeline_from(ranges({{-1, 5}}), true, 0), W());
    EXPECT_EQ(live_timeline_from(ranges({{"0", 30}}), true, 0), W());
    EXPECT_EQ(live_timeline_from(ranges({{0, 30}}), false, 0), W());
    // The start belongs to the window: position 0 is accepted for 0-30, but not for 5-30 in the
    // next case.
    EXPECT_EQ(live_timeline_from(ranges({{0, 30}}), true, 0), W(LiveTimeline{0, 30}));
    EXPECT_EQ(live_timeline_from(ranges({{5, 30}}), true, 0), W());
    std::vector<std::pair<nlohmann::json, nlohmann::json>> many;
    // These 64 ranges touch and would join into 0-64 around position 1, so the refusal comes from
    // their number alone.
    for (int i = 0; i < 64; ++i) many.emplace_back(i, i + 1);
    EXPECT_EQ(live_timeline_from(ranges(many), true, 1), W());
    EXPECT_EQ(live_timeline_debug({12, 30.5}), "Window { start: 12.0, end: 30.5 }");
}

TEST(ThreadStats, StatLinesAndSamples) {
    const std::string tail = " S 1 2 3 4 5 6 7 8 9 10 11 12";  // fields 12 and 13: 11 and 12 ticks
    // The name may itself contain spaces, so the fields can only be counted after the closing
    // parenthesis. 11 + 12 gives the 23 ticks, and the space and the # in the name become
    // underscores.
    auto stat = parse_thread_stat("42 (a b#c)" + tail);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->name, "a_b_c");
    EXPECT_EQ(stat->ticks, 23u);
    EXPECT_EQ(parse_thread_stat("42 (" + std::string(40, 'n') + ")" + tail)->name, std::string(32, 'n'));
    // One number is missing here, so the second tick field does not exist; in the next line it
    // exists but is not a number. Both make the whole line invalid, not a partial count.
    EXPECT_FALSE(parse_thread_stat("42 (x) S 1 2 3 4 5 6 7 8 9 10 11"));
    EXPECT_FALSE(parse_thread_stat("42 (x) S 1 2 3 4 5 6 7 8 9 10 11 z"));
    EXPECT_FALSE(parse_thread_stat("42 )x(" + tail));

    // Thread 1 gains 2 ticks, thread 2 gains none and thread 3 has no earlier value to subtract.
    // Only thread 1 is reported; at 100 ticks per second its 2 ticks are 20 ms.
    CpuSample before{{}, {{1, 10}, {2, 5}}};
    CpuSample after{{}, {{1, 12}, {2, 5}, {3, 9}}};
    std::map<std::uint64_t, std::string> names{{1, "main"}, {2, "idle"}, {3, "new"}};
    ThreadCpuSamples walk(before, after, names, 100.0);
    EXPECT_EQ(walk.next()->dump(), "{\"cpu_ms\":20.0,\"cpu_ticks\":2,\"name\":\"main\",\"tid\":1}");
    EXPECT_FALSE(walk.next());
    // Without a known tick rate the time cannot be computed, so cpu_ms is null, while the raw tick
    // difference is still given.
    ThreadCpuSamples without_ticks(before, after, names, std::nullopt);
    EXPECT_EQ(without_ticks.next()->dump(), "{\"cpu_ms\":null,\"cpu_ticks\":2,\"name\":\"main\",\"tid\":1}");
}

TEST(ObservedProperties, ChangesSetAndClearValues) {
    ObservedProperties props;
    // Builds the change event as libmpv delivers it; the enumerator's number serves as the reply
    // identifier that tells apply which property changed.
    auto change = [&](Observed which, mpv_format format, void* data) {
        mpv_event_property event{};
        event.format = format;
        event.data = data;
        props.apply(static_cast<std::uint64_t>(which), event);
    };
    double position = 12.5;
    change(Observed::TimePos, MPV_FORMAT_DOUBLE, &position);
    EXPECT_EQ(props.number(Observed::TimePos), 12.5);
    change(Observed::TimePos, MPV_FORMAT_NONE, nullptr);  // became unavailable
    EXPECT_EQ(props.number(Observed::TimePos), std::nullopt);

    // An infinite duration counts as no value, so code using number() need not test for it.
    double not_finite = std::numeric_limits<double>::infinity();
    change(Observed::Duration, MPV_FORMAT_DOUBLE, &not_finite);
    EXPECT_EQ(props.number(Observed::Duration), std::nullopt);
    double negative = -4;
    change(Observed::VideoWidth, MPV_FORMAT_DOUBLE, &negative);
    // size() returns a plain number and no optional, so a negative width reads as 0.
    EXPECT_EQ(props.size(Observed::VideoWidth), 0u);

    int yes = 1;
    change(Observed::Pause, MPV_FORMAT_FLAG, &yes);
    EXPECT_EQ(props.flag(Observed::Pause), true);
    // The data points to a double; read as a flag it would give a meaningless value. The format is
    // compared first, and the property stays without a value.
    change(Observed::Mute, MPV_FORMAT_DOUBLE, &position);  // not the format it was observed in
    EXPECT_EQ(props.flag(Observed::Mute), std::nullopt);

    char raw[] = "vaapi\xC3\xA9<x>";
    // For a string property libmpv's data is a pointer to a char*, hence the extra variable whose
    // address is passed.
    char* text = raw;
    change(Observed::HwdecCurrent, MPV_FORMAT_STRING, &text);
    EXPECT_EQ(props.text(Observed::HwdecCurrent), "vaapi__x_");

    mpv_event_property foreign{};
    foreign.format = MPV_FORMAT_FLAG;
    foreign.data = &yes;
    // kObservedCount lies outside the observed identifiers, so the event must be ignored without
    // touching any stored value.
    props.apply(kObservedCount, foreign);  // another observer's reply identifier
    EXPECT_EQ(props.flag(Observed::Pause), true);
}
