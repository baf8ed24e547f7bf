#pragma once

#include "AlphaColors.h"

#include <QString>

#include <optional>

class QLabel;
class QWidget;

// What the main page shows: the journal table or the tiles.
enum class TDisplayMode { dmJournal, dmTiles };

// The program's one window as the pages see it: where they report, where the information panel
// lives and which view the settings ask for. The window hands itself to each page it makes; a
// page given none skips every call that needs it.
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
