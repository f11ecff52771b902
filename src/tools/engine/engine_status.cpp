// The status the settings page shows about the engine.

#include "tools/engine/engine_operations.h"
#include "base/text.h"

namespace brisquelle {

EngineStatus build_engine_status(const EngineContext& context, const EngineSelection& selection,
                                 std::string message) {
    EngineStatus status;
    status.version_text = selection.version + " · " + selection.source;
    status.last_check_text = "Jamais";
    if (context.state.last_check) {
        // date turns the recorded seconds into UTC text, so 86400 gives "02/01/1970 00:00 UTC". It
        // has two seconds and cannot be cancelled; if it fails, the default text set above stays.
        const ProcessOutput formatted = run_process(ProcessRun{
            "date", {"-u", "-d", "@" + std::to_string(*context.state.last_check), "+%d/%m/%Y %H:%M UTC"}, 2, nullptr,
            std::nullopt, false});
        if (formatted) status.last_check_text = trimmed_lossy_utf8(*formatted);
    }
    status.message = std::move(message);
    // The pending update lives in the context alone and is not part of state.json.
    status.update_available = context.pending.has_value();
    status.rollback_available = context.state.rollback;
    return status;
}

}  // namespace brisquelle
