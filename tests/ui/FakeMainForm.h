#pragma once

#include "DataExchanger.h"
#include "MainForm.h"
#include "MainPage.h"
#include "TestGuards.h"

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

// Stands in for the main window while it is alive: records the reports, offers a sidebar with
// room at its bottom, a status label and the display mode the test sets.
class TFakeMainForm : public IMainForm {
public:
    explicit TFakeMainForm(std::optional<TDisplayMode> AMode = TDisplayMode::dmTiles)
        : Mode(AMode) {
        Sidebar.setFixedSize(150, 600);
        auto* column = new QVBoxLayout(&Sidebar);
        column->setContentsMargins(0, 0, 0, 0);
        column->addStretch(1);
        FPrevious = SetMainForm(this);
    }
    ~TFakeMainForm() override { SetMainForm(FPrevious); }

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

private:
    IMainForm* FPrevious;
};

// Stands in for the window as the exchanger's host: reports go to the fake form, refreshes to the
// page, as the window forwards them.
class TPageHost : public IExchangerHost {
public:
    TPageHost(TFakeMainForm& AForm, TMainPage& APage)
        : FForm(AForm), FPage(APage), FInstalled(&TDataExchanger::SetHost, this) {}

    void UpdateProgramStatus(const QString& AText, TAlphaColor AColor) override {
        FForm.UpdateProgramStatus(AText, AColor);
    }
    void UpdateProductInfo(TDataExchanger&) override { FPage.UpdateProductInfo(); }
    void UpdateCardValues(TDataExchanger&) override { FPage.UpdateCardValues(); }

private:
    TFakeMainForm& FForm;
    TMainPage& FPage;
    const TScopedHook<IExchangerHost*> FInstalled;
};
