// The classification of a failed child's standard error, and curl's certificate arguments.

#include <gtest/gtest.h>

#include "tools/process/process_runner.h"

namespace {

using brisquelle::child_failure_message;

// The rules are tried in a fixed order and the first that fits decides the message. Rows whose
// text fits two rules pin that order, so moving a rule can break a row even when no rule's own
// text has changed.
TEST(ChildFailureMessage, FirstMatchingRuleWins) {
    struct Case {
        const char* program;
        const char* standard_error;
        const char* expected;
    };
    // Expected just where the program is exactly "curl": the same kind of text from yt-dlp, "Curl"
    // or "curl.exe" falls through to the later rules and ends at the general message.
    const char* certificate =
        "Certificat HTTPS non vérifié. Vérifiez la date du système et les certificats du dossier de Brisquelle.";
    const char* verification = "YouTube demande une vérification. Réessayez plus tard.";
    const char* unavailable = "Cette vidéo est indisponible ou privée.";
    const char* network = "Réseau inaccessible. Vérifiez votre connexion.";
    const char* format = "Cette qualité est indisponible. Essayez Auto ou une résolution inférieure.";
    const char* other = "Échec de l’extraction. Vérifiez la version de yt-dlp et réessayez.";
    // "certificate problem, then Sign in" fits both the certificate and the verification rule and
    // must give the first. "Video unavailable; network is down" must give unavailable, so that
    // rule stands before the network one. Matching is by plain substring: "robot" contains "bot"
    // and counts as a verification request, while "SIGN IN" matches nothing. Bytes that are not
    // valid UTF-8 must not stop a later match, and empty text gives the general message.
    const Case cases[] = {
        {"curl", "curl: (60) SSL certificate problem: unable to get local issuer certificate", certificate},
        {"curl", "curl: (77) error setting CA certificate file", certificate},
        {"curl", "certificate problem, then Sign in", certificate},
        {"/opt/yt-dlp", "ERROR: certificate verify failed", other},             // not curl: later rules
        {"Curl", "SSL certificate problem", other},                               // case-sensitive program
        {"curl.exe", "SSL certificate problem", other},
        {"/opt/yt-dlp", "ERROR: Sign in to confirm you’re not a bot", verification},
        {"/opt/yt-dlp", "robot", verification},                                  // substring "bot"
        {"/opt/yt-dlp", "Video unavailable; network is down", unavailable},     // rule order
        {"/opt/yt-dlp", "ERROR: Private video", unavailable},
        {"curl", "curl: (6) Could not resolve host: github.com", network},
        {"curl", "curl: (28) Operation timed out after 8001 milliseconds", network},
        {"/opt/yt-dlp", "network error", network},
        // Connection failures, as curl 7.88 and yt-dlp (Python's socket and name look-up errors) report them.
        {"curl", "curl: (7) Failed to connect to www.youtube.com port 443 after 2 ms: Couldn't connect to server",
         network},
        {"curl", "curl: (56) Recv failure: Connection reset by peer", network},
        {"curl", "curl: (35) OpenSSL SSL_connect: Connection reset by peer in connection to i.ytimg.com:443", network},
        {"/opt/yt-dlp", "ERROR: [youtube] x: Unable to download API page: <urlopen error [Errno 111] Connection "
         "refused>", network},
        {"/opt/yt-dlp", "Failed to establish a new connection: [Errno 101] Network is unreachable", network},
        {"/opt/yt-dlp", "<urlopen error [Errno 113] No route to host>", network},
        {"/opt/yt-dlp", "<urlopen error [Errno -3] Temporary failure in name resolution>", network},
        {"/opt/yt-dlp", "<urlopen error [Errno -2] Name or service not known>", network},
        {"/opt/yt-dlp", "('Connection aborted.', RemoteDisconnected('Remote end closed connection without response'))",
         network},
        {"/opt/yt-dlp", "ERROR: [youtube] x: Video unavailable. Connection refused", unavailable},  // rule order
        {"/opt/yt-dlp", "connection refused", other},                                              // case-sensitive
        {"/opt/yt-dlp", "ERROR: Requested format is not available", format},
        {"/opt/yt-dlp", "SIGN IN", other},                                      // case-sensitive text
        {"/opt/yt-dlp", "\xff\xfe invalid bytes then Private video", unavailable},
        {"gpgv", "", other},
        {"curl", "", other},
    };
    // The rows share one assertion, so the program and its text are added to the failure output to
    // tell which row broke. EXPECT lets the remaining rows run.
    for (const auto& c : cases) {
        EXPECT_EQ(child_failure_message(c.program, c.standard_error), c.expected)
            << c.program << " / " << c.standard_error;
    }
}

// curl heeds --disable, which skips the user's configuration file, just when it is the first
// argument. The certificate arguments therefore go after it and not in front of it.
TEST(CurlCaArgs, CertificateArgumentsComeFirstOnce) {
    using Args = std::vector<std::string>;
    struct Case {
        Args given;
        Args expected;
    };
    // A leading --disable is reused and a missing one is added. {"--silent", "--disable"} does not
    // start with it, so one is put in front and the later one stays where it was. {"--disable",
    // "--disable"} keeps its first at the head, and the second follows the certificate path. An
    // empty list still gets all three arguments.
    const Case cases[] = {
        {{"--disable", "--silent", "https://github.com/"},
         {"--disable", "--cacert", "/app/cacert.pem", "--silent", "https://github.com/"}},
        {{"--silent", "--disable"}, {"--disable", "--cacert", "/app/cacert.pem", "--silent", "--disable"}},
        {{"--disable", "--disable"}, {"--disable", "--cacert", "/app/cacert.pem", "--disable"}},
        {{}, {"--disable", "--cacert", "/app/cacert.pem"}},
    };
    for (const auto& c : cases) EXPECT_EQ(brisquelle::curl_ca_args(c.given, "/app/cacert.pem"), c.expected);
}

}  // namespace
