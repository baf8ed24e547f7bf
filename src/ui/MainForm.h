#pragma once

#include "AlphaColors.h"
#include "ConnectionSettingsLayout.h"

#include <QString>

#include <optional>

class QLabel;
class QWidget;

// The program's one window as the pages see it: where they report, where the information panel
// lives and which view the settings ask for. The window installs itself with SetMainForm for its
// lifetime; while none is installed, every call that needs it is skipped.
class IMainForm {
public:
    virtual ~IMainForm() = default;

    virtual void UpdateProgramStatus(const QString& StatusText, TAlphaColor StatusColor) = 0;
    // The status line's label, whose hint a page may set; null while it does not exist.
    virtual QLabel* ProgramStatusLabel() const = 0;
    // The sidebar's background, which holds the information panel; null while it does not exist.
    virtual QWidget* SidebarBackground() const = 0;
    // The display mode of the connection settings panel; none while the panel does not exist.
    virtual std::optional<TDisplayMode> DisplayMode() const = 0;
};

// The installed window, or null.
IMainForm* MainForm();
// Installs AForm (null: none) and returns the one it replaces.
IMainForm* SetMainForm(IMainForm* AForm);
