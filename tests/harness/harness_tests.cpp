// The harness proves each of its fixtures once against the real tools.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <thread>

#include "fixtures/fixtures.h"

namespace brisquelle::testing {
namespace {

using namespace std::chrono_literals;

// Runs the real curl on a real host name and returns its standard output. The two empty fields at
// the start of the --connect-to value match every host and port, so each connection goes to the
// local server while the URL's name still serves for the Host header and the certificate check.
// Redirects to other hosts are caught in the same way. An error shows only in exit_code, when the
// caller asks for it.
std::string curl_through(const SiteServer& site, const fs::path& ca, const std::vector<std::string>& more,
                         const std::string& url, int* exit_code = nullptr) {
    std::vector<std::string> argv = {"/usr/bin/curl", "--silent", "--show-error", "--cacert", ca.string(),
                                     "--connect-to", "::127.0.0.1:" + std::to_string(site.port())};
    argv.insert(argv.end(), more.begin(), more.end());
    argv.push_back(url);
    const auto result = run_command(argv, {}, 30s);
    if (exit_code != nullptr) *exit_code = result.exit_code;
    return result.out;
}

TEST(RunCommand, CapturesBothStreamsSetsAndUnsetsAndTimesOut) {
    // More than a pipe's capacity on both streams at once: read concurrently, or this deadlocks.
    const auto big = run_command(
        {"sh", "-c", "head -c 300000 /dev/zero | tr '\\0' o; head -c 200000 /dev/zero | tr '\\0' e >&2; exit 3"});
    // The exit code comes from the end of the script, so it also shows that both writers ran to
    // completion.
    EXPECT_EQ(big.exit_code, 3);
    EXPECT_EQ(big.out, std::string(300000, 'o'));
    EXPECT_EQ(big.err, std::string(200000, 'e'));

    // Set in the parent so that the child would inherit it; the bare name in the list below must
    // then remove it.
    setenv("BRISQUELLE_HARNESS_GONE", "present", 1);
    // An entry with an equals sign sets a variable and is split at the first one, so the value
    // here is a=b. The shell form with a dash prints its fallback when the variable is absent, not
    // when it is merely empty, which tells removal from blanking.
    const auto env = run_command({"sh", "-c", "echo \"$BRISQUELLE_HARNESS_SET|${BRISQUELLE_HARNESS_GONE-unset}\""},
                                 {"BRISQUELLE_HARNESS_SET=a=b", "BRISQUELLE_HARNESS_GONE"});
    unsetenv("BRISQUELLE_HARNESS_GONE");
    EXPECT_EQ(env.out, "a=b|unset\n");

    // The grandchild holds the pipes: the whole group dies at the time-out.
    const auto started = std::chrono::steady_clock::now();
    const auto slow = run_command({"sh", "-c", "sleep 120 & sleep 120"}, {}, 300ms);
    EXPECT_TRUE(slow.timed_out);
    // A run that was killed has no exit status of its own, and -1 stands in for it.
    EXPECT_EQ(slow.exit_code, -1);
    // The flag alone would not show that the call returned early: it could be set and the read
    // still wait for the background sleep to close the pipes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, kPromptly);
}

TEST(TempDirAndFiles, RoundTripBytesAndRemoveTheFolder) {
    // Declared outside the block so that the path can be checked after the destructor has run.
    fs::path kept;
    {
        TempDir dir;
        kept = dir.path();
        EXPECT_EQ(dir.path().parent_path(), binary_dir() / "test-tmp");
        // The length is explicit because the text starts with a zero byte and would otherwise
        // become an empty string: three raw bytes, a space and four letters make 8.
        const std::string bytes("\0\x01\xff text", 8);
        fs::create_directories(dir / "a" / "b");
        write_file(dir / "a" / "b" / "f", bytes);
        EXPECT_EQ(read_file(dir / "a" / "b" / "f"), bytes);
        // Without write permission on this folder an ordinary user cannot delete what it holds, so
        // the cleanup must cope with a read-only folder.
        fs::permissions(dir / "a", fs::perms::owner_read | fs::perms::owner_exec);
        // Created while the first still exists, so the two names must differ.
        TempDir other;
        EXPECT_NE(other.path(), dir.path());
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(SiteServer, AnswersCasesThroughRealCurlAndRecordsRequests) {
    // Holds a line ending, a zero byte and bytes above 127, to show that bodies pass unaltered;
    // the explicit length of 11 keeps what follows the zero.
    const std::string binary("\x89PNG\r\n\x1a\n\0\x01\x02", 11);
    std::string large(200000, '\0');
    // Steps of 7 run through all 256 byte values before repeating, so lost, moved or altered bytes
    // show up; index 37 gives 259, which is stored as 3.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
    // A case with a host answers for that host alone, while one without a host answers whatever
    // name was asked. The query string is part of the path that is matched.
    SiteServer site({
        {.path = "/x?a=1", .host = "www.youtube.com", .content_type = "image/png", .body = binary,
         .headers = {{"X-Fixture", "yes"}}},
        {.path = "/big", .body = large, .chunked = true},
        {.path = "/moved", .status = 302, .body = "", .location = "https://objects.githubusercontent.com/file"},
        {.path = "/file", .host = "objects.githubusercontent.com", .body = "asset"},
        {.path = "/part", .status = 206, .body = "ell", .headers = {{"Content-Range", "bytes 1-3/5"}}},
    });
    const fs::path ca = site.ca_certificate();

    EXPECT_EQ(curl_through(site, ca, {"-H", "Accept: */*"}, "https://www.youtube.com/x?a=1"), binary);
    // Same path on another host: not this case.
    EXPECT_EQ(curl_through(site, ca, {"--write-out", "%{http_code}", "-o", "/dev/null"}, "https://i.ytimg.com/x?a=1"),
              "404");
    EXPECT_EQ(curl_through(site, ca, {"--write-out", "%{http_code}", "-o", "/dev/null"},
                           "https://www.youtube.com/unknown"),
              "404");
    EXPECT_EQ(curl_through(site, ca, {}, "https://r3---sn-x.googlevideo.com/big"), large);
    // Following the redirect costs two requests on two hosts, and both land on this server.
    EXPECT_EQ(curl_through(site, ca, {"--location"}, "https://github.com/moved"), "asset");
    // This case sets its own status and Content-Range, and its body is already the part; the
    // server must send it whole and not cut the range out of it again.
    EXPECT_EQ(curl_through(site, ca, {"-r", "1-3", "--write-out", " %{http_code}"}, "https://github.com/part"),
              "ell 206");
    // With --head curl prints the response headers to its output, so they can be searched there.
    EXPECT_NE(curl_through(site, ca, {"--head"}, "https://www.youtube.com/x?a=1").find("X-Fixture: yes"),
              std::string::npos);

    const auto requests = site.requests();
    // Seven of the calls above make one request each, except the redirect, which makes two. That
    // puts the large body at index 3, the redirect's target at 5, the range at 6 and HEAD at 7; a
    // call added in between shifts them.
    ASSERT_EQ(requests.size(), 8u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].host, "www.youtube.com");
    EXPECT_EQ(requests[0].path, "/x?a=1");
    // Header names are stored in lower case: curl was told to send Accept.
    EXPECT_EQ(requests[0].headers.at("accept"), "*/*");
    EXPECT_EQ(requests[3].host, "r3---sn-x.googlevideo.com");
    EXPECT_EQ(requests[5].host, "objects.githubusercontent.com");
    EXPECT_EQ(requests[6].headers.at("range"), "bytes=1-3");
    EXPECT_EQ(requests[7].method, "HEAD");

    // A body read from a file at each request, whose ranges are served as those of a plain body.
    TempDir media;
    write_file(media / "clip", "0123456789");
    site.set_cases({{.path = "/clip", .body_file = media / "clip"}});
    EXPECT_EQ(curl_through(site, ca, {"-r", "2-5", "--write-out", " %{http_code}"},
                           "https://rr1---sn-x.googlevideo.com/clip"),
              "2345 206");
    // Only the file changes, not the table, so the new answer proves that the body was not kept
    // from the request before.
    write_file(media / "clip", "changed");
    EXPECT_EQ(curl_through(site, ca, {}, "https://rr1---sn-x.googlevideo.com/clip"), "changed");

    // The table changes while the server runs.
    site.set_cases({{.path = "/x?a=1", .body = "second"}});
    EXPECT_EQ(curl_through(site, ca, {}, "https://www.youtube.com/x?a=1"), "second");
}

// A plain body answers a request for one byte range with that part, so that a player can seek in a long clip;
// a range past the end gets the whole body.
TEST(SiteServer, AnswersOneByteRangeOfAPlainBody) {
    SiteServer site({{.path = "/clip.mp4", .body = "hello world"}});
    const fs::path ca = site.ca_certificate();
    // The body has 11 bytes, numbered 0 to 10. Both ends of a range are included, so 0-4 gives
    // five bytes and 4-4 gives one; 6- runs to the end, and -5 means the last five bytes, which
    // here are the same ones. Offset 20 lies past the end and gets status 200 with everything.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "hello world 200"},
        {{"-r", "0-4"}, "hello 206"},
        {{"-r", "6-"}, "world 206"},
        {{"-r", "-5"}, "world 206"},
        {{"-r", "4-4"}, "o 206"},
        {{"-r", "20-"}, "hello world 200"},
    };
    for (const auto& [range, answer] : cases) {
        std::vector<std::string> args = range;
        // The status is printed after the body with a space between, so one string checks both.
        args.insert(args.end(), {"--write-out", " %{http_code}"});
        // The first case has no range arguments, so there is no second element to print.
        EXPECT_EQ(curl_through(site, ca, args, "https://rr1---sn-x.googlevideo.com/clip.mp4"), answer)
            << (range.empty() ? "" : range[1]);
    }
}

TEST(SiteServer, RefusedByAnotherAuthority) {
    SiteServer site({{.path = "/", .body = "never"}});
    TempDir dir;
    int exit_code = 0;
    // The server's certificate was not issued by this authority, so curl gives up during the
    // handshake and the body is never sent.
    EXPECT_EQ(curl_through(site, foreign_ca_certificate(dir.path()), {}, "https://www.youtube.com/", &exit_code), "");
    EXPECT_EQ(exit_code, 60);  // peer certificate cannot be authenticated with the given CA certificates
}

TEST(TestProgramFolder, CurlWrapperRoutesRealHostsAndVerifiesAgainstItsAuthority) {
    SiteServer site({{.path = "/feeds/videos.xml?channel_id=UC1", .body = "<feed/>"}});
    TestProgramFolder folder("/bin/true", {.site = &site});
    // No --connect-to is passed here, unlike in curl_through: the curl in the folder must itself
    // lead the real host name to the site.
    const auto fetched = run_command({(folder.path() / "curl").string(), "--disable", "--silent", "--show-error",
                                      "--cacert", (folder.path() / "cacert.pem").string(),
                                      "https://www.youtube.com/feeds/videos.xml?channel_id=UC1"});
    EXPECT_EQ(fetched.exit_code, 0) << fetched.err;
    EXPECT_EQ(fetched.out, "<feed/>");
    // Shows that the answer came from the local server and that it was asked once.
    ASSERT_EQ(site.requests().size(), 1u);

    // The system bundle does not know the test authority.
    const auto refused = run_command({(folder.path() / "curl").string(), "--disable", "--silent", "--cacert",
                                      "/etc/ssl/certs/ca-certificates.crt", "https://www.youtube.com/"});
    EXPECT_EQ(refused.exit_code, 60);
}

TEST(Rerun, TheChildsResultComesFromItsReportNotItsExitStatus) {
    // The test runs itself again: the parent has no mode set and goes on to the table below, while
    // each child finds its mode here and plays that part. The pass mode matches none of the
    // branches and simply returns.
    if (const char* mode = std::getenv("BRISQUELLE_RERUN_MODE")) {
        const std::string m = mode;
        // The accented letters check that the message survives the way through the child's report.
        if (m == "fail") ADD_FAILURE() << "échec voulu";
        if (m == "skip") GTEST_SKIP();
        if (m == "early-exit") {
            // Imitates the closing line of a successful run and then leaves with status 0 before
            // the framework can finish, so neither the output nor the status may be taken as proof
            // of a pass.
            std::cout << "[  PASSED  ] 1 test." << std::endl;
            std::exit(0);
        }
        return;
    }
    // On Linux this link names the running binary, so the child is the same build.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string name = "Rerun.TheChildsResultComesFromItsReportNotItsExitStatus";
    using Outcome = ChildTest::Outcome;
    struct Case {
        std::string mode, test;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"pass", name, Outcome::Passed},
        {"fail", name, Outcome::Failed},
        {"skip", name, Outcome::Skipped},
        {"early-exit", name, Outcome::NotRun},  // exit status 0 and a passing line, but no report
        {"pass", "Rerun.NoSuchTest", Outcome::NotRun},
    };
    for (const auto& c : cases) {
        const ChildTest child = rerun_test(self, c.test, {"BRISQUELLE_RERUN_MODE=" + c.mode}, 60s);
        EXPECT_EQ(child.outcome, c.outcome) << c.mode << " " << c.test << "\n" << child.command.out;
        if (c.mode == "fail") {
            EXPECT_NE(child.failures.find("échec voulu"), std::string::npos) << child.failures;
        }
    }
}

// Kept out of line so that it has a frame of its own: the test below looks for this name in the
// stacks of the killed child.
[[gnu::noinline]] void hang_in_child() {
    for (;;) std::this_thread::sleep_for(1s);
}

TEST(Rerun, AHungChildIsKilledAfterItsStacksAreTaken) {
    // The child stops here for good, so what follows runs in the parent alone.
    if (std::getenv("BRISQUELLE_RERUN_MODE") != nullptr) hang_in_child();
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const ChildTest child =
        rerun_test(self, "Rerun.AHungChildIsKilledAfterItsStacksAreTaken", {"BRISQUELLE_RERUN_MODE=hang"}, 3s);
    EXPECT_TRUE(child.command.timed_out);
    EXPECT_EQ(child.outcome, ChildTest::Outcome::NotRun);
    // The time-out and the outcome are checked first because they hold without the debugger; only
    // the stack checks below depend on it.
    if (!fs::exists("/usr/bin/gdb")) GTEST_SKIP() << "gdb is not installed";
    EXPECT_NE(child.command.err.find("when it timed out"), std::string::npos) << child.command.err;
    EXPECT_NE(child.command.err.find("hang_in_child"), std::string::npos) << child.command.err;
}

class InFolder : public ::testing::TestWithParam<int> {};

// The body runs twice, first in the parent and then in a child started from the prepared folder.
// The child must be given the same parameter, which travels in the environment and is compared
// there.
TEST_P(InFolder, BodyRunsInTheChildBesideTheTools) {
    SiteServer site({{.path = "/ping", .body = "pong"}});
    ProgramFolderSetup setup{.site = &site, .stub_engine = true, .stub_rules = {{.when = "--dump-json", .stdout_bytes = "{}"}}};
    // Returns false in the parent, once the child has finished, and true in the child, which goes
    // on to the checks below.
    if (!run_in_program_folder(setup, {"BRISQUELLE_HARNESS_PARAM=" + std::to_string(GetParam())})) {
        // Parent: the child's requests are visible here too.
        ASSERT_EQ(site.requests().size(), 1u);
        EXPECT_EQ(site.requests()[0].path, "/ping");
        return;
    }
    ASSERT_TRUE(in_program_folder());
    EXPECT_EQ(std::getenv("BRISQUELLE_HARNESS_PARAM"), std::to_string(GetParam()));
    // The path is that of the hard link the child was started through, so its parent is the
    // prepared folder; a symlink would have resolved to the build folder instead.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path here = self.parent_path();
    for (const char* tool : {"curl", "gpgv", "yt-dlp", "cacert.pem"}) EXPECT_TRUE(fs::exists(here / tool)) << tool;
    EXPECT_GE(fs::hard_link_count(self), 2u);  // a hard link of the test binary, not a copy or a symlink
    const auto fetched = run_command({(here / "curl").string(), "--disable", "--silent", "--cacert",
                                      (here / "cacert.pem").string(), "https://i.ytimg.com/ping"});
    EXPECT_EQ(fetched.out, "pong");
    // The child's fetch is answered by the parent's server, so the child reads the record through
    // this helper and not from its own site object.
    const auto requests = site_requests_in_child();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].host, "i.ytimg.com");

    EXPECT_EQ(run_command({(here / "yt-dlp").string(), "--dump-json", "id"}).out, "{}");
    const auto runs = stub_runs_in_child();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (std::vector<std::string>{"--dump-json", "id"}));
}
INSTANTIATE_TEST_SUITE_P(Harness, InFolder, ::testing::Values(7));

TEST(StubEngine, RecordsArgumentsAndAnswersFromRules) {
    TempDir dir;
    // More than 4 MB of JSON with two-byte UTF-8 letters, far beyond what a pipe holds, so a cut
    // or re-encoded answer is noticed.
    std::string document = "{\"entries\": [";
    while (document.size() < 4'000'000) document += "{\"id\": \"abcdefghijk\", \"title\": \"\xc3\xa9t\xc3\xa9\"},";
    // Each entry ends in a comma, so an empty object closes the list and keeps it valid JSON.
    document += "{}]}";
    StubEngine stub(dir.path(), {
                                    {.when = "--flat-playlist ytsearch", .stdout_bytes = document},
                                    {.when = "--dump-json", .stderr_text = "ERROR: Video unavailable\n",
                                     .exit_code = 1},
                                    {.when = "--flood", .stdout_bytes = "head", .print_bytes = 100000},
                                    {.when = "--slow", .stdout_bytes = "late", .sleep_ms = 5000},
                                    {.when = "--from-file", .stdout_file = dir / "answer.json"},
                                });
    // Written after the stub is built, so the file has to be read when the stub runs.
    write_file(dir / "answer.json", "{\"id\": \"from a file\"}");
    const auto exe = stub.executable().string();
    // No rule mentions --version; the stub answers it by itself, and the run is still recorded.
    const auto version = run_command({exe, "--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "2025.01.15\n");
    // The rule's text spans two arguments and stops in the middle of the second, so it is looked
    // for in the arguments joined by spaces.
    const auto search = run_command({exe, "-J", "--flat-playlist", "ytsearch10:chat noir"});
    EXPECT_EQ(search.exit_code, 0);
    EXPECT_EQ(search.out, document);
    const auto failed = run_command({exe, "--dump-json", "https://www.youtube.com/watch?v=x"});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "ERROR: Video unavailable\n");
    EXPECT_EQ(run_command({exe, "--flood"}).out, "head" + std::string(100000, 'x'));
    // The rule sleeps for 5000 ms, well past the limit of 1500 ms.
    EXPECT_TRUE(run_command({exe, "--slow"}, {}, 1500ms).timed_out);
    EXPECT_EQ(run_command({exe, "--from-file"}).out, "{\"id\": \"from a file\"}");
    // Arguments that fit no rule fail loudly, so a forgotten fixture cannot pass for an empty
    // answer.
    const auto none = run_command({exe, "--other"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_EQ(none.err, "ERROR: no fixture\n");

    const auto runs = stub.recorded_runs();
    // Each call above is one entry, in order, without the program's own path. The slow run at
    // index 4 is there although it was killed, so arguments are recorded before the sleep.
    ASSERT_EQ(runs.size(), 7u);
    EXPECT_EQ(runs[1], (std::vector<std::string>{"-J", "--flat-playlist", "ytsearch10:chat noir"}));
    EXPECT_EQ(runs[4], (std::vector<std::string>{"--slow"}));
    EXPECT_EQ(runs[6], (std::vector<std::string>{"--other"}));
}

TEST(GpgKey, SignatureVerifiesWithGpgvAndAModifiedFileIsRefused) {
    GpgKey key;
    // A version 4 fingerprint is 160 bits, which makes 40 hexadecimal digits.
    EXPECT_EQ(key.fingerprint().size(), 40u);
    EXPECT_EQ(key.fingerprint().find_first_not_of("0123456789ABCDEF"), std::string::npos);
    TempDir dir;
    const std::string data = "0123abcd  yt-dlp\n";
    write_file(dir / "keyring.gpg", key.public_key_binary());
    write_file(dir / "SHA2-256SUMS", data);
    write_file(dir / "SHA2-256SUMS.sig", key.sign_detached(data));
    // gpgv takes the detached signature first and the signed file after it, and reads the keyring
    // in binary form.
    const std::vector<std::string> gpgv = {"gpgv", "--keyring", (dir / "keyring.gpg").string(),
                                           (dir / "SHA2-256SUMS.sig").string(), (dir / "SHA2-256SUMS").string()};
    const auto good = run_command(gpgv, {}, 30s);
    EXPECT_EQ(good.exit_code, 0) << good.err;
    // One digit changes and the length stays the same, while the signature is left as it was; the
    // refusal can only come from the content.
    write_file(dir / "SHA2-256SUMS", "0123abce  yt-dlp\n");
    EXPECT_NE(run_command(gpgv, {}, 30s).exit_code, 0);
}

TEST(MakeClip, FfprobeReadsTheSizeAndStreams) {
    TempDir dir;
    const auto mp4 = make_clip(dir.path(), {.width = 160, .height = 96, .seconds = 1.0});
    const auto probe = run_command({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height",
                                    "-of", "csv=p=0", mp4.string()},
                                   {}, 30s);
    // There is one line per stream, without a section name. The sound stream has no width or
    // height, so its line holds the codec alone.
    EXPECT_EQ(probe.out, "h264,160,96\naac\n");
    const auto y4m = make_clip(dir.path(), {.width = 64, .height = 48, .fps = 10, .seconds = 0.5, .container = "y4m"});
    const auto raw = run_command({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height", "-of",
                                  "csv=p=0", y4m.string()},
                                 {}, 30s);
    // A single line: this container carries raw pictures and no sound stream.
    EXPECT_EQ(raw.out, "rawvideo,64,48\n");
}

TEST(Xvfb, GivesADisplayThatClientsOpen) {
    // Width, height and colour depth; the first two must come back in the report of xdpyinfo.
    Xvfb x("640x480x24");
    // A name that begins with a colon has no host part, so it means a display on this machine.
    ASSERT_EQ(x.display().front(), ':');
    const auto info = run_command({"xdpyinfo", "-display", x.display()}, {}, 10s);
    EXPECT_EQ(info.exit_code, 0);
    EXPECT_NE(info.out.find("dimensions:    640x480 pixels"), std::string::npos) << info.out;
    x.start_window_manager();
}

// The sanitizer run's window tests count a leak only when the program's own frames allocated it.
TEST(OwnLeaks, OnlyTheProgramsFramesFailTheRun) {
    TempDir dir;
    // A frame inside a shared library, given by the library's path and an offset.
    const std::string qt = "    #1 0x2 in QSGTexture::QSGTexture() (/lib/x86_64-linux-gnu/libQt6Quick.so.6+0x2)\n";
    // A frame of the program, given by its source file and line.
    const std::string own = "    #1 0x3 in brisquelle::App::tick() ../src/core/tick.cpp:12\n";
    // Both kinds of record start with the same operator new frame, whose path also contains src,
    // so that frame must not count as the program's; the next one decides.
    const auto record = [](const std::string& frame) {
        return "Direct leak of 8 byte(s) in 1 object(s) allocated from:\n"
               "    #0 0x1 in operator new(unsigned long) ../../../../src/libsanitizer/asan/x.cpp:95\n" + frame;
    };
    // Adds the line that names the running test before the record and a summary after it; the
    // script has to take the name from the first and leave out the second.
    const auto leak = [&](const std::string& test, const std::string& frame) {
        return "1/2 Testing: " + test + "\n" + record(frame) + "\nSUMMARY: AddressSanitizer: 8 byte(s) leaked.\n";
    };
    const std::string script = (source_dir() / "scripts/own_leaks.py").string();
    // Two leaks, both from a library: they are counted in the report but leave the exit status at
    // 0.
    write_file(dir / "libraries.log", leak("software.A.B", qt) + leak("software.A.C", qt));
    const auto libraries = run_command({script, (dir / "libraries.log").string()});
    EXPECT_EQ(libraries.exit_code, 0) << libraries.err;
    EXPECT_EQ(libraries.out,
              "Fuites des bibliothèques seules, hors du programme : 2\nFuites du programme : aucune.\n");
    // One leak of each kind in the same log, so the script must judge each record separately and
    // tie the program's leak to the second test.
    write_file(dir / "program.log", leak("software.A.B", qt) + leak("opengl.A.D", own));
    const auto program = run_command({script, (dir / "program.log").string()});
    EXPECT_EQ(program.exit_code, 1);
    // The library leak is merely counted, while the program's own is printed in full under its
    // test.
    EXPECT_EQ(program.out,
              "Fuites des bibliothèques seules, hors du programme : 1\nFuite du programme dans opengl.A.D :\n" +
                  record(own));
    EXPECT_EQ(program.err, "1 fuite(s) allouée(s) par le programme.\n");
}

}  // namespace
}  // namespace brisquelle::testing
