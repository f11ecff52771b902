// "--diagnose-engine" (the engine in use, without network access) and "--check-engine-update" (one update check).

#include <cstdio>

#include <fmt/format.h>

#include "core/console/console_modes.h"
#include "tools/engine/engine_operations.h"
#include "tools/engine/engine_store.h"

namespace brisquelle {

// Prints the store's current selection and starts no update check. If the store cannot be
// obtained, its error becomes the failure line.
int run_diagnose_engine(ModeArgs) {
    auto store = shared_engine_store();
    if (!store) return fail_mode(store.error().message);
    const EngineSelection selection = (*store)->selection();
    fmt::print("Version : {}\nSource : {}\nExécutable : {}\nTemporaire : {}\nAucune vérification réseau effectuée.\n",
               selection.version, selection.source, selection.executable.string(),
               (*store)->temporary_folder().string());
    std::fflush(stdout);
    return 0;
}

int run_check_engine_update(ModeArgs) {
    auto store = shared_engine_store();
    if (!store) return fail_mode(store.error().message);
    // Read before the check, so the version handed to it and the status built afterwards both
    // refer to the selection made at the start.
    const EngineSelection selection = (*store)->selection();
    // The context stays in scope until the mode returns, so the check and the status text work on
    // the same one.
    auto context = (*store)->lock_context();
    auto message = check_engine_update(*context, selection.version, nullptr);
    if (!message) return fail_mode(message.error().message);
    const EngineStatus status = build_engine_status(*context, selection, std::move(message).value());
    fmt::print("{}\nDernière vérification : {}\n{}\n", status.version_text, status.last_check_text, status.message);
    std::fflush(stdout);
    return 0;
}

}  // namespace brisquelle
