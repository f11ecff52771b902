// A long-lived thread that cannot be created stops the start-up with its label and the system's text. The test
// program is linked with `--wrap=pthread_create`: the program's own threads (created through ThreadHandle in the
// static libraries) pass through the wrapper below, which refuses one chosen creation with EAGAIN as the system
// does when it runs out of threads; the libraries' own threads (Qt, libmpv) are not affected.

#include <pthread.h>

#include <atomic>
#include <cerrno>

#include "app_fixture.h"
#include "platform/files.h"

extern "C" int __real_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

namespace {
std::atomic<int> creations{0};
std::atomic<int> refused_creation{0};  // 0: refuse none
}  // namespace

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*),
                                     void* argument) {
    if (++creations == refused_creation.load()) return EAGAIN;
    return __real_pthread_create(thread, attributes, body, argument);
}

namespace brisquelle::app_test {
namespace {

class AppThreadStart : public AppFixture {};

TEST_F(AppThreadStart, EachLongLivedThreadNamesItselfBesideTheSystemText) {
    if (!enter({}, {"BRISQUELLE_VIDEO_OUTPUT=software"})) return;
    bring_up(false);
    const std::string system = system_error_text(EAGAIN);
    // Refuse the first creation, then the second, and so on, until a start-up creates every thread it needs.
    std::vector<std::string> failures;
    for (int refused = 1; refused <= 16; ++refused) {
        creations = 0;
        refused_creation = refused;
        Status started;
        {
            App app(config());
            started = app.start();
        }
        refused_creation = 0;
        if (started) break;
        const std::string& message = started.error().message;
        if (failures.empty() || failures.back() != message) failures.push_back(message);
    }
    EXPECT_EQ(failures, (std::vector<std::string>{
                            "Thread de mise à jour du moteur : " + system,
                            "Sauvegarde des positions : " + system,
                            "Worker de miniatures : " + system,
                            "Création du service de lecture : " + system,
                            "Thread abonnements : " + system,
                            "Worker nouveautés : " + system,
                            "Worker directs : " + system,
                        }));
}

}  // namespace
}  // namespace brisquelle::app_test
