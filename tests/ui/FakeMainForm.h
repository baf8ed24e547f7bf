#pragma once

#include "MainForm.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <ostream>
#include <vector>

// A fresh temporary folder as the current folder of the process, for as long as it lives.
class TCurrentFolder {
public:
    TCurrentFolder() : FPrevious(QDir::currentPath()) {
        FEntered = FFolder.isValid() && QDir::setCurrent(FFolder.path());
    }
    ~TCurrentFolder() { QDir::setCurrent(FPrevious); }
    TCurrentFolder(const TCurrentFolder&) = delete;
    TCurrentFolder& operator=(const TCurrentFolder&) = delete;

    bool Entered() const { return FEntered; }
    QString FilePath(const QString& AName) const { return FFolder.filePath(AName); }

private:
    QTemporaryDir FFolder;
    QString FPrevious;
    bool FEntered{false};
};

struct TStatusReport {
    QString Text;
    TAlphaColor Color;
    bool operator==(const TStatusReport&) const = default;
};

inline std::ostream& operator<<(std::ostream& AStream, const TStatusReport& AReport) {
    return AStream << '"' << AReport.Text.toStdString() << "\" 0x" << std::hex << AReport.Color
                   << std::dec;
}

// Stands in for the main window of the pages it is given to: records the reports, offers a
// sidebar with room at its bottom, a status label and the display mode the test sets.
class TFakeMainForm : public IMainForm {
public:
    explicit TFakeMainForm(std::optional<TDisplayMode> AMode = TDisplayMode::dmTiles)
        : Mode(AMode) {
        Sidebar.setFixedSize(150, 600);
        auto* column = new QVBoxLayout(&Sidebar);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
    }

    void UpdateProgramStatus(const QString& AText, TAlphaColor AColor) override {
        Reports.push_back({AText, AColor});
    }
    QLabel* ProgramStatusLabel() const override { return &StatusLabel; }
    QWidget* SidebarBackground() const override { return &Sidebar; }
    std::optional<TDisplayMode> DisplayMode() const override { return Mode; }

    std::optional<TDisplayMode> Mode;
    std::vector<TStatusReport> Reports;
    mutable QWidget Sidebar;
    mutable QLabel StatusLabel;
};
