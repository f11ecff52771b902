#pragma once
// Qt types that the window's interface hands to QML without a QML type of their own: declared here so that the
// QML tools know them. A QImage is an opaque value in QML, passed on to the C++ items that draw it.

#include <QImage>
#include <QtQml/qqml.h>

namespace brisquelle {

// Declaration only, never made; no thread.
struct ForeignImage {
    Q_GADGET
    QML_FOREIGN(QImage)
    QML_ANONYMOUS
};

}  // namespace brisquelle
