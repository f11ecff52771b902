#pragma once
// Any Qt warning fails the test that caused it (a model misuse or a bad conversion is a fault).

#include <QtGlobal>

#include <gtest/gtest.h>

namespace channel_tests {

inline void fail_on_qt_warning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) ADD_FAILURE() << "Qt: " << message.toStdString();
}

// Installed for the life of a fixture.
struct QtWarningsFail {
    QtWarningsFail() : previous(qInstallMessageHandler(fail_on_qt_warning)) {}
    ~QtWarningsFail() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

}  // namespace channel_tests
