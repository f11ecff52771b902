/*
 * Builds an invented video site for a long session: channels with their videos, searches with
 * their results, a home list, and the pictures and clips behind them. The constructor lays the
 * catalogue down in a fixed order and makes the media on disk, reusing what the cache already
 * holds. From that one catalogue the other methods derive three views: the paths the local site
 * serves, the answers the stubbed engine prints for matching argument lines, and the rows of a
 * library already in use. They agree because they share ids, path builders and one expiry time.
 */
#include "session_world.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "../../tests/channels/feed_text.h"
#include "base/hosts.h"
#include "channels/channel_lookup.h"
#include "library/database.h"
#include "library/history.h"

namespace brisquelle::long_session {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Keep it a multiple of 24: stub_rules() writes answers for 24, 48, 72 and 96 results, and a
// remainder would be made as videos but never listed.
constexpr int kResultsPerQuery = 96;  // four pages of 24
// Must stay at 27 or more, since seed_library() reads positions 24 to 26 of a channel's videos
// without a bounds check.
constexpr int kVideosPerChannel = 36;  // three pages of 12
// Sets both the real length of the clips and the duration the answers claim. The session script
// relies on it too: a jump to 90 % leaves 4 of the 40 seconds before autoplay.
constexpr int kClipSeconds = 40;
constexpr int kFeedEntries = 15;

// Typed through the keyboard: ASCII only, and none the start of another (a rule matches a substring).
constexpr std::array<const char*, 20> kQueries = {
    "jazz manouche",    "randonnee alpes",   "recette tarte",     "velo atelier",     "astronomie amateur",
    "guitare folk",     "piano classique",   "jardin potager",    "menuiserie bois",  "photographie nuit",
    "chats droles",     "cuisine japonaise", "voyage islande",    "histoire romaine", "echecs finales",
    "couture debutant", "aquarelle paysage", "trains miniatures", "yoga du matin",    "physique quantique"};

// Without a straight quote, so that they go into SQL as they are.
constexpr std::array<const char*, 24> kChannelNames = {
    "Atelier Lumière",  "Carnets de Lise",  "Chaîne du Rhône",  "Clé de Sol",       "Comptoir des Arts",
    "Déclic Photo",     "École du Geste",   "Fil d’Ariane",     "Grand Angle",      "Jardin Secret",
    "La Boussole",      "La Forge",         "Le Petit Chef",    "Les Voyageurs",    "Ligne Claire",
    "Marée Haute",      "Mille Sabords",    "Notes Bleues",     "Orbite Basse",     "Papier Ciseaux",
    "Rails et Vapeur",  "Sentiers Perdus",  "Tour de Main",     "Vieux Grimoire"};

// A video's clip number indexes this table, clips_ and the site's clip paths alike, so the order
// here ties the announced width and height to the file served.
constexpr std::array<std::pair<int, int>, 3> kClipSizes = {{{1280, 720}, {854, 480}, {640, 360}}};

// The path after the host has to stay equal to the one site_cases() registers for the same video
// id.
std::string thumbnail_url(const std::string& id) { return fmt::format("https://{}/vi/{}/hqdefault.jpg", hosts::kThumbnails, id); }
std::string logo_path(int channel) { return fmt::format("/long-session-logo-{}=s900-c-k-c0x00ffffff-no-rj", channel); }
std::string logo_url(int channel) { return fmt::format("https://yt3.googleusercontent.com{}", logo_path(channel)); }
std::string channel_url(const std::string& id) { return fmt::format("https://{}/channel/{}", hosts::kVideoSite, id); }

// Pictures alternate between two ffmpeg sources, each frame hue-shifted and grained so that no two are alike; a
// stride through the frames (prime to their count) keeps the pictures of neighbouring rows unlike too.
constexpr std::array<const char*, 2> kPictureSources = {"g", "m"};
// Even pictures come from the first source and odd ones from the second. With 2808 videos there
// are 1404 frames of each: pictures 0 and 1 are g00001 and m00001, pictures 2 and 3 are g00098 and
// m00098. The 1 is added because ffmpeg numbers its files from 1.
fs::path picture_file(const fs::path& cache, int picture, int pictures) {
    const int frames = (pictures + 1) / 2;
    // 97 is prime, so it shares a factor with the frame count only when it divides it; 89 takes
    // over then. With a shared factor the walk would come back to its start early and give several
    // videos the same frame.
    const int stride = frames % 97 == 0 ? 89 : 97;
    return cache / "pictures" /
           fmt::format("{}{:05}.jpg", kPictureSources[picture % 2], static_cast<long>(picture / 2) * stride % frames + 1);
}
fs::path logo_file(const fs::path& cache, int channel) {
    return cache / "logos" / fmt::format("l{:05}.jpg", channel + 1);
}

// The -y lets a run replace frames left by one that was cut short, and -nostdin keeps ffmpeg from
// waiting on the terminal. A non-zero exit becomes an exception, so a caller writes its completion
// marker only after success.
void run_ffmpeg(std::vector<std::string> arguments) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const testing::CommandResult made = testing::run_command(argv, {}, 30min);
    if (made.exit_code != 0) throw std::runtime_error("ffmpeg failed: " + made.err);
}

// The index only feeds the view count: position 3 gives 1200 + 977 × 3 = 4131. Callers pass the
// video's position in the list that owns it, so a channel's video shows the same count on its
// channel page and among the suggestions.
json entry_json(const Video& video, int index) {
    return {{"_type", "url"},
            {"ie_key", "Youtube"},
            {"id", video.id},
            {"url", fmt::format("https://{}/watch?v={}", hosts::kVideoSite, video.id)},
            {"title", video.title},
            {"description", "Une promenade filmée en une prise, avec les commentaires de l’équipe et les questions "
                            "des spectateurs."},
            {"duration", kClipSeconds},
            {"channel_id", video.channel_id},
            {"channel", video.channel},
            {"channel_url", channel_url(video.channel_id)},
            {"uploader", video.channel},
            {"thumbnails", json::array({{{"url", thumbnail_url(video.id)}, {"height", 360}, {"width", 480}}})},
            {"view_count", 1200 + 977 * index},
            {"live_status", nullptr}};
}

// One space goes between words and none at the ends, because the result is looked for as a
// substring of the engine's argument line.
std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

}  // namespace

// The expiry is fixed here once, a week ahead, because it is part of the clip paths. Were it read
// from the clock at each use, the address in a watch answer could differ by a second from the path
// the site serves.
SessionWorld::SessionWorld(const fs::path& cache, const fs::path& scratch)
    : cache_(cache), scratch_(scratch), expire_(static_cast<std::int64_t>(std::time(nullptr)) + 7 * 86400) {
    // Id, picture and clip size all come from the video's place in videos_, so adding videos
    // earlier in the sequence shifts those of every later one. The first id is ls000000000: the
    // fixed width keeps any id from being the start of another. The channel must already be in
    // channels_, as its id and name are copied from it.
    const auto add_video = [this](std::string title, int channel) {
        Video video;
        video.id = fmt::format("ls{:09}", videos_.size());
        video.title = std::move(title);
        video.channel_id = channels_[static_cast<std::size_t>(channel)].id;
        video.channel = channels_[static_cast<std::size_t>(channel)].name;
        video.picture = static_cast<int>(videos_.size());
        video.clip = static_cast<int>(videos_.size() % kClipSizes.size());
        videos_.push_back(std::move(video));
        return static_cast<int>(videos_.size()) - 1;
    };
    // Ids have a fixed width here too, 24 characters with the UCls prefix. Even channels are
    // marked as followed, which makes 12 of the 24 and gives seed_library() its subscriptions.
    for (std::size_t c = 0; c < kChannelNames.size(); ++c) {
        channels_.push_back({fmt::format("UCls{:020}", c), kChannelNames[c], {}, c % 2 == 0});
    }
    // Channel videos come first in videos_, 36 in a row for each channel, so episode 1 of the
    // second channel has index 36.
    for (int c = 0; c < static_cast<int>(channels_.size()); ++c) {
        for (int k = 0; k < kVideosPerChannel; ++k) {
            const int index = add_video(fmt::format("{} — épisode {}", channels_[static_cast<std::size_t>(c)].name, k + 1), c);
            channels_[static_cast<std::size_t>(c)].videos.push_back(index);
        }
    }
    for (std::size_t q = 0; q < kQueries.size(); ++q) {
        Query query{kQueries[q], {}};
        std::string label = query.text;
        // The arithmetic holds only for a lower-case ASCII letter, which each query starts with: j
        // becomes J. The typed text in query.text keeps its small letter, since the stub rules are
        // matched against it.
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
        for (int k = 0; k < kResultsPerQuery; ++k) {
            // Any 24 results in a row go through all 24 channels once. The step of 5 gives each
            // query another first channel: query 0 starts at channel 0, query 1 at channel 5,
            // query 5 at channel 1.
            const int channel = static_cast<int>((q * 5 + static_cast<std::size_t>(k)) % channels_.size());
            query.results.push_back(add_video(fmt::format("{} : partie {} sur {}", label, k + 1, kResultsPerQuery), channel));
        }
        queries_.push_back(std::move(query));
    }
    // 7 and 24 have no common factor, so the home list shows each channel once, in the order 0, 7,
    // 14, 21, 4 and so on. The literal 24 is also the number of channels; with fewer names the
    // index would run past channels_.
    for (int k = 0; k < 24; ++k) home_pool_.push_back(add_video(fmt::format("À découvrir n° {}", k + 1), (k * 7) % 24));
    // Has to come after the last add_video(), because the number of frames and the name of the
    // completion marker both follow from the final number of videos.
    make_pictures();
    make_clips();
}

// The site matches the whole path, query included.
std::string SessionWorld::clip_path(int clip) const { return fmt::format("/clip-{}.mp4?expire={}", clip, expire_); }

// An empty marker file is written only once both sources are complete, so an interrupted run
// starts again. Its name carries the video count, as that count decides which frame each picture
// maps to. A change to the filters alone does not alter the name, and the cached frames then stay
// in use.
void SessionWorld::make_pictures() const {
    const int count = static_cast<int>(videos_.size());
    const fs::path done = cache_ / "pictures" / fmt::format("complete-{}-v2", count);
    if (!fs::exists(done)) {
        fs::create_directories(cache_ / "pictures");
        // Rounded up exactly as in picture_file(): an odd total of 2809 would need 1405 frames of
        // each source, the last one of the second source being unused.
        const std::string frames = std::to_string((count + 1) / 2);
        const std::string folder = (cache_ / "pictures").string();
        // The two sources are made side by side.
        std::thread gradients([&] {
            // The sources have no end of their own, so -frames:v is what stops them. The hue turns
            // 9 degrees a frame; over the stride of 97 frames that is 873 degrees, or 153 beyond
            // two full turns, which keeps successive pictures of this source apart in colour.
            run_ffmpeg({"-f", "lavfi", "-i", "gradients=size=480x360:rate=25:seed=7:nb_colors=6:speed=0.03", "-f",
                        "lavfi", "-i",
                        "life=size=480x360:rate=25:mold=10:ratio=0.2:death_color=#202020:life_color=#e0e0e0:"
                        "mold_color=#806040",
                        "-filter_complex", "[0][1]blend=all_mode=softlight,noise=alls=6:allf=t,hue=h=n*9",
                        "-frames:v", frames, "-q:v", "6", folder + "/g%05d.jpg"});
        });
        // A failure on this side is held back until the other thread is joined, because destroying
        // a std::thread that is still joinable ends the whole program.
        std::optional<std::runtime_error> failed;
        try {
            run_ffmpeg({"-f", "lavfi", "-i", "mandelbrot=size=480x360:rate=25:maxiter=400:end_pts=300", "-vf",
                        "hue=h=n*7.3,noise=alls=6:allf=t", "-frames:v", frames, "-q:v", "6", folder + "/m%05d.jpg"});
        } catch (const std::runtime_error& error) {
            failed = error;
        }
        // The thread reads frames and folder by reference, so it must end before they go out of
        // scope, and before the marker declares the pictures complete.
        gradients.join();
        if (failed) throw *failed;
        testing::write_file(done, "");
    }
    // Logos have a marker of their own, so a change in the number of videos does not make them
    // again.
    const fs::path logos_done = cache_ / "logos" / fmt::format("complete-{}", channels_.size());
    if (!fs::exists(logos_done)) {
        fs::create_directories(cache_ / "logos");
        run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=240x240:rate=25", "-vf", "hue=h=n*23,noise=alls=10:allf=t",
                    "-frames:v", std::to_string(channels_.size()), "-q:v", "4",
                    (cache_ / "logos" / "l%05d.jpg").string()});
        testing::write_file(logos_done, "");
    }
}

// Adds to clips_ in the order of kClipSizes, whether a clip is found in the cache or made now.
// Size and length are in the file name, so a change to either leads to a new clip instead of a
// stale one.
void SessionWorld::make_clips() {
    fs::create_directories(cache_ / "clips");
    for (const auto& [width, height] : kClipSizes) {
        const fs::path clip = cache_ / "clips" / fmt::format("{}x{}-{}s.mp4", width, height, kClipSeconds);
        if (!fs::exists(clip)) {
            // The clip is made in a temporary folder and moved only when finished, so a file under
            // the cache's name is a whole one. The move is a rename, which works within one file
            // system: both folders have to be on the same one.
            testing::TempDir made(scratch_);
            const fs::path file = testing::make_clip(
                made.path(), {.width = width, .height = height, .fps = 30, .seconds = kClipSeconds});
            fs::rename(file, clip);
        }
        clips_.push_back(clip);
    }
}

// Rules keep the returned path, not the text, so the scratch folder must last as long as the
// engine stub is used. A repeated name would overwrite the answer of an earlier rule.
std::string SessionWorld::write_answer(const std::string& name, const std::string& json_text) const {
    fs::create_directories(scratch_ / "answers");
    const fs::path file = scratch_ / "answers" / name;
    testing::write_file(file, json_text);
    return file.string();
}

std::vector<testing::SiteCase> SessionWorld::site_cases() const {
    std::vector<testing::SiteCase> cases;
    for (const Video& video : videos_) {
        // The picture count passed here must be the one make_pictures() worked with, or the stride
        // would lead to other frames, possibly to files that were not made.
        cases.push_back({.path = fmt::format("/vi/{}/hqdefault.jpg", video.id),
                         .content_type = "image/jpeg",
                         .body_file = picture_file(cache_, video.picture, static_cast<int>(videos_.size()))});
    }
    // Read once for all the feeds, so that the spacing between their entries is exact.
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const Channel& channel = channels_[c];
        cases.push_back({.path = logo_path(static_cast<int>(c)),
                         .content_type = "image/jpeg",
                         .body_file = logo_file(cache_, static_cast<int>(c))});
        std::vector<channel_tests::FeedEntry> entries;
        for (int k = 0; k < kFeedEntries; ++k) {
            const Video& video = videos_[static_cast<std::size_t>(channel.videos[static_cast<std::size_t>(k)])];
            // Entries go back three hours at a time, and each channel is shifted by ten minutes
            // more, so feeds merged by date interleave. The second entry of channel 2 is 21600 +
            // 1200 seconds old, or 6 h 20.
            entries.push_back({.video_id = video.id,
                               .published = channel_tests::rfc3339(now - 3 * 3600 * (k + 1) - 600 * static_cast<std::int64_t>(c)),
                               .title = video.title,
                               .channel_id = channel.id});
        }
        cases.push_back({.path = fmt::format("/feeds/videos.xml?channel_id={}", channel.id),
                         .content_type = "text/xml; charset=UTF-8",
                         .body = channel_tests::feed_document(entries, channel.id.substr(2))});
    }
    for (std::size_t k = 0; k < clips_.size(); ++k) {
        cases.push_back({.path = clip_path(static_cast<int>(k)), .content_type = "video/mp4", .body_file = clips_[k]});
    }
    return cases;
}

// The port is that of the local site, as the watch answers send the player there for the clips.
// The engine version decides which form of the listing arguments the rules expect; it must be the
// version the program itself sees, or the lines would not match.
std::vector<testing::StubRule> SessionWorld::stub_rules(int port, const std::string& engine_version) const {
    std::vector<testing::StubRule> rules;
    const bool legacy = engine_takes_legacy_handler_option(engine_version);
    // Takes positions from first up to but not including last, counted from 0 and cut at the
    // channel's end. An empty range such as 0 to 0 still names the channel and its logo, with no
    // entries.
    const auto listing = [this](const Channel& channel, int c, int first, int last) {
        json root = {{"id", channel.id},
                     {"channel_id", channel.id},
                     {"channel", channel.name},
                     {"title", channel.name + " - Vidéos"},
                     {"_type", "playlist"},
                     {"thumbnails", json::array({{{"id", "avatar_uncropped"}, {"url", logo_url(c)}}})},
                     {"entries", json::array()}};
        for (int k = first; k < last && k < static_cast<int>(channel.videos.size()); ++k) {
            root["entries"].push_back(entry_json(videos_[static_cast<std::size_t>(channel.videos[static_cast<std::size_t>(k)])], k));
        }
        return root.dump();
    };
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        const Channel& channel = channels_[c];
        const int ci = static_cast<int>(c);
        const std::string videos_url = channel_url(channel.id) + "/videos";
        // The channel page, 13 positions at a time (a 13th proves more), and the latest videos, matched on the
        // program's own argument lines.
        for (std::uint64_t start = 1; start <= kVideosPerChannel; start += 12) {
            // The engine counts positions from 1 and listing() from 0, hence the start - 1. Starts
            // 1 and 13 give 13 entries each, positions 0 to 12 and 12 to 24; start 25 is cut at 36
            // videos and gives 12, so no thirteenth announces a further page.
            rules.push_back({.when = joined(channel_listing_arguments(videos_url, start, start + 12, legacy)),
                             .stdout_file = write_answer(fmt::format("channel-{}-{}.json", c, start),
                                                         listing(channel, ci, static_cast<int>(start) - 1,
                                                                 static_cast<int>(start) + 12))});
        }
        rules.push_back({.when = joined(channel_listing_arguments(videos_url, std::nullopt, kLatestVideoCount, legacy)),
                         .stdout_file = write_answer(fmt::format("channel-{}-latest.json", c),
                                                     listing(channel, ci, 0, kLatestVideoCount))});
        rules.push_back({.when = channel_url(channel.id) + "/streams",
                         .stdout_file = write_answer(fmt::format("channel-{}-streams.json", c), listing(channel, ci, 0, 0))});
        // The channel itself (following it), and any other range of its pages: no further videos.
        rules.push_back({.when = channel_url(channel.id),
                         .stdout_file = write_answer(fmt::format("channel-{}.json", c), listing(channel, ci, 0, 0))});
        // The watch page's suggestions for a video of this channel: later videos of it, then of the next channel.
        json suggestions = {{"_type", "playlist"}, {"entries", json::array()}};
        const Channel& next = channels_[(c + 1) % channels_.size()];
        // Eight videos from here and eight from the next channel make the 16 that the search asks
        // for. Both ranges need a channel of at least 24 videos, and the last channel takes its
        // second half from the first.
        for (int k = 16; k < 24; ++k) suggestions["entries"].push_back(entry_json(videos_[static_cast<std::size_t>(channel.videos[static_cast<std::size_t>(k)])], k));
        for (int k = 0; k < 8; ++k) suggestions["entries"].push_back(entry_json(videos_[static_cast<std::size_t>(next.videos[static_cast<std::size_t>(k)])], k));
        // The space after the name requires the argument to end there, so a search that merely
        // begins with a channel's name is not taken for this one.
        rules.push_back({.when = fmt::format("ytsearch16:{} ", channel.name),
                         .stdout_file = write_answer(fmt::format("suggestions-{}.json", c), suggestions.dump())});
    }
    for (std::size_t q = 0; q < queries_.size(); ++q) {
        const Query& query = queries_[q];
        // A longer search asks again from the start, so each answer repeats the shorter ones: the
        // one for 48 holds the first 24 results and 24 more. A request beyond 96 finds no rule
        // here and falls to the general one at the end.
        for (int count = 24; count <= kResultsPerQuery; count += 24) {
            json root = {{"id", query.text},
                         {"title", query.text},
                         {"_type", "playlist"},
                         {"extractor", "youtube:search"},
                         {"playlist_count", count},
                         {"entries", json::array()}};
            for (int k = 0; k < count; ++k) root["entries"].push_back(entry_json(videos_[static_cast<std::size_t>(query.results[static_cast<std::size_t>(k)])], k));
            rules.push_back({.when = fmt::format("ytsearch{}:{}", count, query.text),
                             .stdout_file = write_answer(fmt::format("search-{}-{}.json", q, count), root.dump())});
        }
    }
    for (const Video& video : videos_) {
        // The size announced is read with the same clip number that builds the address below, so
        // it agrees with the file the site sends back.
        const auto [width, height] = kClipSizes[static_cast<std::size_t>(video.clip)];
        const json root = {{"id", video.id},
                           {"title", video.title},
                           {"description", "Tournée en une prise, montée le soir même. Merci de votre visite !"},
                           {"channel_id", video.channel_id},
                           {"channel", video.channel},
                           {"channel_url", channel_url(video.channel_id)},
                           {"channel_follower_count", 4200},
                           {"uploader", video.channel},
                           {"duration", kClipSeconds},
                           {"view_count", 98765},
                           {"upload_date", "20240305"},
                           {"live_status", "not_live"},
                           {"is_live", false},
                           {"format_id", "18"},
                           {"ext", "mp4"},
                           {"protocol", "https"},
                           {"url", fmt::format("https://127.0.0.1:{}{}", port, clip_path(video.clip))},
                           {"width", width},
                           {"height", height},
                           {"fps", 30},
                           {"vcodec", "avc1.64001F"},
                           {"acodec", "mp4a.40.2"},
                           {"tbr", 900.0},
                           {"asr", 48000},
                           {"audio_channels", 2}};
        rules.push_back({.when = fmt::format("https://{}/watch?v={}", hosts::kVideoSite, video.id),
                         .stdout_file = write_answer("watch-" + video.id + ".json", root.dump())});
    }
    // The home page's suggestions and any other search.
    json home = {{"_type", "playlist"}, {"entries", json::array()}};
    for (std::size_t k = 0; k < home_pool_.size(); ++k) home["entries"].push_back(entry_json(videos_[static_cast<std::size_t>(home_pool_[k])], static_cast<int>(k)));
    // This text occurs in every search line, those of the queries and suggestions included, so the
    // rule has to remain the last of the searches.
    rules.push_back({.when = "ytsearch", .stdout_file = write_answer("home.json", home.dump())});
    return rules;
}

// Writes through the program's own library code where it can and through plain SQL for the rest;
// the first failure throws, leaving the rows already written in place.
void SessionWorld::seed_library(const fs::path& library) const {
    fs::create_directories(library.parent_path());
    auto db = open_library(library);
    if (!db) throw std::runtime_error("cannot make the library: " + db.error().message);
    const auto entry = [this](int index) {
        const Video& video = videos_[static_cast<std::size_t>(index)];
        return VideoEntry{.id = video.id, .title = video.title, .channel = video.channel,
                          .thumbnail = thumbnail_url(video.id), .channel_id = video.channel_id};
    };
    const auto run = [&](const std::string& sql) {
        if (Status done = db->execute(sql.c_str()); !done) throw std::runtime_error(sql + ": " + done.error().message);
    };
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        // Leaves the odd channels out, so 12 subscriptions are written. Their logo addresses use
        // the paths that site_cases() serves.
        if (!channels_[c].followed) continue;
        run(fmt::format("INSERT INTO subscriptions(id,name,logo) VALUES('{}','{}','{}')", channels_[c].id,
                        channels_[c].name, logo_url(static_cast<int>(c))));
    }
    // Sixty videos seen (two channel videos out of three, oldest first), a third of them favourites too.
    for (int k = 0; k < 60; ++k) {
        const Channel& channel = channels_[static_cast<std::size_t>(k % channels_.size())];
        // Goes once round the 24 channels before moving to the next position: k = 0 is video 24 of
        // channel 0, k = 24 its video 25, and k = 59 video 26 of channel 11. No video is taken
        // twice.
        const int index = channel.videos[static_cast<std::size_t>(24 + k / static_cast<int>(channels_.size()))];
        if (Status seen = record_history_view(*db, entry(index)); !seen) throw std::runtime_error(seen.error().message);
        // Replaces the time of viewing so that the entries are an hour apart: k = 0 was seen 60
        // hours ago and k = 59 one hour ago. Without it, sixty views recorded in a moment would
        // have no clear order.
        run(fmt::format("UPDATE history SET viewed=unixepoch()-{} WHERE id='{}'", 3600 * (60 - k), videos_[static_cast<std::size_t>(index)].id));
        if (k % 3 == 0) run(fmt::format("INSERT INTO favorites(id) VALUES('{}')", videos_[static_cast<std::size_t>(index)].id));
    }
}

}  // namespace brisquelle::long_session
