// The classification of a failed child's standard error, and curl's certificate arguments.

#include <gtest/gtest.h>

#include "tools/process/process_runner.h"

namespace {

using brisquelle::child_failure_message;

TEST(ChildFailureMessage, FirstMatchingRuleWins) {
    struct Case {
        const char* program;
        const char* standard_error;
        const char* expected;
    };
    const char* certificate =
        "Certificat HTTPS non vérifié. Vérifiez la date du système et les certificats du dossier de Brisquelle.";
    const char* verification = "YouTube demande une vérification. Réessayez plus tard.";
    const char* unavailable = "Cette vidéo est indisponible ou privée.";
    const char* network = "Réseau inaccessible. Vérifiez votre connexion.";
    const char* format = "Cette qualité est indisponible. Essayez Auto ou une résolution inférieure.";
    const char* other = "Échec de l’extraction. Vérifiez la version de yt-dlp et réessayez.";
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
        {"/opt/yt-dlp", "ERROR: Requested format is not available", format},
        {"/opt/yt-dlp", "SIGN IN", other},                                      // case-sensitive text
        {"/opt/yt-dlp", "\xff\xfe invalid bytes then Private video", unavailable},
        {"gpgv", "", other},
        {"curl", "", other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(child_failure_message(c.program, c.standard_error), c.expected)
            << c.program << " / " << c.standard_error;
    }
}

TEST(CurlCaArgs, CertificateArgumentsComeFirstOnce) {
    using Args = std::vector<std::string>;
    struct Case {
        Args given;
        Args expected;
    };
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
