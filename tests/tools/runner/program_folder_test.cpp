// run_process with the tools of the program folder: curl and gpgv resolution, cacert.pem, and real curl over TLS.

#include <gtest/gtest.h>

#include "fixtures/fixtures.h"
#include "platform/folders.h"
#include "tools/process/process_runner.h"

namespace {

namespace t = brisquelle::testing;
using brisquelle::ProcessRun;
using brisquelle::run_process;

// The prefix keeps the two results apart: a program that printed an error text would give "ok:"
// and that text, which cannot equal the "error:" form.
std::string outcome(const brisquelle::ProcessOutput& output) {
    return output ? "ok:" + output.value() : "error:" + output.error().message;
}

// The limit of 20 seconds bounds a tool that hangs, so the test fails with a message instead of
// blocking the suite.
ProcessRun tool_run(std::string program, std::vector<std::string> arguments) {
    ProcessRun run;
    run.program = std::move(program);
    run.arguments = std::move(arguments);
    run.time_limit_seconds = 20;
    return run;
}

TEST(ProgramFolderTools, MissingCurlIsNamedByItsFullPath) {
    // Both files are left out, so either could be reported. The message must name curl, which
    // shows that the executable is looked for before the bundle.
    t::ProgramFolderSetup setup;
    setup.omit_curl = true;
    setup.omit_cacert = true;  // the executable is looked at first
    // On false the test returns at once and checks nothing itself; the assertions below belong to
    // the run for which the call returns true.
    if (!t::run_in_program_folder(setup)) return;
    const auto folder = brisquelle::program_folder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(outcome(run_process(tool_run("curl", {"--disable", "--version"}))),
              "error:" + (*folder / "curl").string() + " manque dans le dossier de Brisquelle");
}

TEST(ProgramFolderTools, MissingBundleStopsCurlButNotGpgv) {
    t::ProgramFolderSetup setup;
    setup.omit_cacert = true;
    if (!t::run_in_program_folder(setup)) return;
    EXPECT_EQ(outcome(run_process(tool_run("curl", {"--disable", "--version"}))),
              "error:cacert.pem manque dans le dossier de Brisquelle. Réextrayez l'archive complète pour rétablir "
              "les certificats HTTPS.");
    // gpgv makes no HTTPS request, so the missing bundle must not keep it from running. Its
    // version text has to contain its own name, which shows that the program really ran.
    const auto gpgv = run_process(tool_run("gpgv", {"--version"}));
    ASSERT_TRUE(gpgv) << gpgv.error().message;
    EXPECT_NE(gpgv.value().find("gpgv"), std::string::npos);
}

// Only the exact names are tools of the folder; others are plain programs found through PATH, without
// certificate arguments.
TEST(ProgramFolderTools, OtherSpellingsAreNotResolvedInTheFolder) {
    if (!t::run_in_program_folder({})) return;
    const auto folder = brisquelle::program_folder();
    ASSERT_TRUE(folder);
    // The script prints its arguments one per line, so the output is the exact list it was given.
    // "--disable\n-s\n" proves that no --cacert and path were slipped in between the two.
    t::write_file(*folder / "curl.exe", "#!/bin/sh\nprintf '%s\\n' \"$@\"\n");
    // Without the execute permission the launch would fail and the arguments could not be seen.
    std::filesystem::permissions(*folder / "curl.exe", std::filesystem::perms::owner_all);
    EXPECT_EQ(outcome(run_process(tool_run("curl.exe", {"--disable", "-s"}))), "ok:--disable\n-s\n");
    // No file has this spelling, and Linux file names are case-sensitive, so the search must fail
    // instead of falling back on the folder's curl.
    EXPECT_EQ(outcome(run_process(tool_run("Curl", {"--disable"}))),
              "error:Impossible de lancer Curl : No such file or directory. Vérifiez son installation.");
}

TEST(ProgramFolderTools, CurlVerifiesTheSiteWithTheFolderBundle) {
    // The setup keeps a pointer to the site, so the site is declared first and destroyed last.
    t::SiteServer site({{.path = "/hello", .body = "bonjour"}});
    t::ProgramFolderSetup setup;
    setup.site = &site;
    if (!t::run_in_program_folder(setup)) return;
    // The "--" ends the options, so whatever follows is taken as an address. Getting the body back
    // means that the TLS check passed, since nothing here tells curl to skip it.
    EXPECT_EQ(outcome(run_process(tool_run("curl", {"--disable", "--silent", "--show-error", "--",
                                                   "https://github.com/hello"}))),
              "ok:bonjour");
}

TEST(ProgramFolderTools, CertificateFromAnotherAuthorityIsExplained) {
    t::TempDir other;
    t::SiteServer site({{.path = "/hello", .body = "bonjour"}});
    t::ProgramFolderSetup setup;
    setup.site = &site;
    // The site and the request are those of the test above, which succeeds; the other authority's
    // certificate is the one difference, so the failure can be put down to it.
    setup.extra_ca = t::foreign_ca_certificate(other.path());
    if (!t::run_in_program_folder(setup)) return;
    EXPECT_EQ(outcome(run_process(tool_run("curl", {"--disable", "--silent", "--show-error", "--",
                                                   "https://github.com/hello"}))),
              "error:Certificat HTTPS non vérifié. Vérifiez la date du système et les certificats du dossier de "
              "Brisquelle.");
}

}  // namespace
