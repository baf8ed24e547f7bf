#pragma once

#include "AlphaColors.h"

#include <QWidget>

class IMainForm;
class QLabel;
class TConnectionSettingsLayout;

// The settings page: the connection settings panel, "💾 Сохранить все настройки", the page's state
// line, the workshop's name for the reports and where the settings files are. The window acts on
// what it says. Owned by its Qt parent; owns the panel.
class TSettingsPage : public QWidget {
    Q_OBJECT

public:
    // AWorkshop is the name shown at first; AForm hears the panel's reports.
    TSettingsPage(QWidget* AParent, IMainForm* AForm, const QString& AWorkshop);

    TConnectionSettingsLayout* ConnectionSettings() const { return FConnectionSettings; }
    // The page's state line.
    void ShowState(const QString& AText, TAlphaColor AColor);

signals:
    // "💾 Сохранить все настройки" was pressed.
    void SaveRequested();
    // The workshop's name was typed and confirmed.
    void WorkshopEdited(const QString& AName);

private:
    TConnectionSettingsLayout* FConnectionSettings;
    QLabel* FStatusLabel;
};
