#pragma once

#include "Bytes.h"

#include <QString>

#include <functional>

// Turns a command and a protocol name into the request frame of that protocol generation.
// Combinations a protocol cannot serve give an empty frame, some with a message to the user.
class TStandartCommands {
public:
    TStandartCommands() = delete;

    // Shows a message modally; the UI installs a message box. Without a hook the text goes to
    // the warning log. Returns the hook it replaces.
    using TMessageHook = std::function<void(const QString&)>;
    static TMessageHook SetMessageHook(TMessageHook AHook);

    static TBytes Start(const QString& Protocol);
    static TBytes Stop(const QString& Protocol);
    static TBytes GetVersionMain(const QString& Protocol);
    static TBytes GetVersionCore(const QString& Protocol);
    static TBytes GetVersionCyclogram(const QString& Protocol);
    static TBytes ReadSN(const QString& Protocol);
    static TBytes StartContiniousDataSendingRequest(const QString& Protocol);
    static TBytes StopContiniousDataSendingRequest(const QString& Protocol);
    static TBytes StartContiniousDataSendingRequestLegacy(const QString& Protocol);
    static TBytes StopContiniousDataSendingRequestLegacy(const QString& Protocol);
    static TBytes SupportConnectionRequest(const QString& Protocol);
    static TBytes GetDataRequest(const QString& Protocol);
    static TBytes EnableWaterPump(const QString& Protocol);
    static TBytes RemoveLock(const QString& Protocol);
};
