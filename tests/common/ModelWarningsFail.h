#pragma once

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

// Fails the test on every complaint of the model tester, which reports through warnings.
class TModelWarningsFail {
public:
    TModelWarningsFail() { FPrevious = qInstallMessageHandler(&Handle); }
    ~TModelWarningsFail() { qInstallMessageHandler(FPrevious); }

private:
    static void Handle(QtMsgType AType, const QMessageLogContext&, const QString& AMessage) {
        if (AType != QtDebugMsg && AType != QtInfoMsg)
            ADD_FAILURE() << "model tester: " << AMessage.toStdString();
    }
    QtMessageHandler FPrevious;
};
