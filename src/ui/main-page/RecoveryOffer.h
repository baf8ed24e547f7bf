#pragma once

#include <QString>

#include <functional>

class IMainForm;
class QWidget;

// What the engineer decided about a recording that an earlier run left unsaved.
struct TRecoveryAnswer {
    enum class TAction { Later, Save, Discard };
    TAction Action{TAction::Later};
    // Where to save it: a file, or a folder ending with "/".
    QString Path;
};

// Offers the recordings an earlier run could not save (a crash, a killed process, a flat
// battery) to the engineer, one by one: save where they choose, delete, or keep for later. A file
// is deleted only when the engineer says so or once it is saved. Stateless.
class TRecoveryOffer {
public:
    // Asks about AFile; the default asks with a message box and a file-save dialog. Returns the
    // hook it replaces.
    using TAskHook = std::function<TRecoveryAnswer(QWidget* AParent, const QString& AFile)>;
    static TAskHook SetAskHook(TAskHook AHook);

    // Says in the status line that recordings were left over; true when there are any.
    static bool Announce(IMainForm& AForm);
    // Asks about every leftover and does what the engineer decided, reporting each outcome.
    static void Run(QWidget* AParent, IMainForm& AForm);

    // Saves the leftover AFile to APath (the save dialog's path rules) and removes it. Returns the
    // file written, or throws std::runtime_error with the reason.
    static QString Save(const QString& AFile, const QString& APath);
};
