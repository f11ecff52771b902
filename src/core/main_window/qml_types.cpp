/*
 * Registers the window, its models and the video surface under one QML module, once per process.
 */
#include "core/main_window/qml_types.h"

#include <QtQml/qqml.h>

#include "core/main_window/list_models.h"
#include "core/main_window/main_window.h"
#include "core/main_window/video_surface.h"
#include "core/models/row_models.h"

namespace brisquelle {

void register_main_window_types() {
    // The initialiser of a function-local static runs on the first call only, which is what makes
    // repeated calls harmless.
    static const bool registered = [] {
        const char* uri = "Brisquelle.Core";
        const QString built_by_core = QStringLiteral("Built by the application core.");
        qmlRegisterUncreatableType<MainWindow>(uri, 1, 0, "MainWindow", built_by_core);
        qmlRegisterUncreatableType<LabelListModel>(uri, 1, 0, "LabelListModel", built_by_core);
        qmlRegisterUncreatableType<ChannelItemModel>(uri, 1, 0, "ChannelItemModel", built_by_core);
        qmlRegisterUncreatableType<VideoItemModel>(uri, 1, 0, "VideoItemModel", built_by_core);
        qmlRegisterUncreatableType<ResumeItemModel>(uri, 1, 0, "ResumeItemModel", built_by_core);
        // The only type here that QML can instantiate; for the others it reports the text above as
        // the error.
        qmlRegisterType<VideoSurface>(uri, 1, 0, "VideoSurface");
        return true;
    }();
    (void)registered;
}

}  // namespace brisquelle
