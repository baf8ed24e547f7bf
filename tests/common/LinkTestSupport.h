#pragma once

#include "DataExchanger.h"
#include "HeaterSimulator.h"
#include "ProductVersionInfo.h"
#include "TestGuards.h"
#include "Utilities.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <utility>
#include <vector>

// Runs the event loop until ACondition holds or ATimeoutMs pass.
inline bool WaitFor(const std::function<bool()>& ACondition, int ATimeoutMs) {
    return QTest::qWaitFor(ACondition, ATimeoutMs);
}

struct TReport {
    QString Text;
    TAlphaColor Color;
    bool operator==(const TReport&) const = default;
};

inline std::ostream& operator<<(std::ostream& AStream, const TReport& AReport) {
    return AStream << '"' << AReport.Text.toStdString() << "\" 0x" << std::hex << AReport.Color
                   << std::dec;
}

// Stands in for the main window: records every report and refresh, and names the product from
// its firmware version the way the main page does. Installed as the host for its lifetime.
class TRecordingHost : public IExchangerHost {
public:
    void UpdateProgramStatus(const QString& AStatusText, TAlphaColor AStatusColor) override {
        Reports.push_back({AStatusText, AStatusColor});
    }
    void UpdateProductInfo(TDataExchanger& AExchanger) override {
        ++ProductInfoCalls;
        const QString version =
            TUtils::BytesToString(AExchanger.Protocol3->Params().Version, QStringLiteral("."));
        AExchanger.Protocol3->SetProductName(TProductVersion::GetProductInfo(version).Name);
    }
    void UpdateCardValues(TDataExchanger& AExchanger) override {
        CardWorkTimes.push_back(AExchanger.Protocol3->Params().WorkOperationTime);
    }

    bool Reported(const TReport& AReport) const {
        return std::find(Reports.begin(), Reports.end(), AReport) != Reports.end();
    }
    int Count(const TReport& AReport) const {
        return static_cast<int>(std::count(Reports.begin(), Reports.end(), AReport));
    }

    std::vector<TReport> Reports;
    int ProductInfoCalls = 0;
    std::vector<int> CardWorkTimes;

private:
    TScopedHook<IExchangerHost*> FInstalled{&TDataExchanger::SetHost, this};
};

// A virtual heater on a port of its own inside a temporary folder.
class TSimulatedPort {
public:
    explicit TSimulatedPort(THeaterSimOptions AOptions = {}) {
        AOptions.PortLink = FFolder.filePath(QStringLiteral("heater"));
        Heater = std::make_unique<THeaterSimulator>(std::move(AOptions));
    }
    bool Start() { return Heater->Start(); }
    // The heater's process ends and a new one starts on the same port: its counters from zero,
    // its stream off until asked again.
    bool Restart() {
        THeaterSimOptions options = Heater->Options();
        Heater.reset();
        Heater = std::make_unique<THeaterSimulator>(std::move(options));
        return Heater->Start();
    }
    QString Path() const { return Heater->PortPath(); }

    // The line rates the requests came at, each run of equal rates once.
    std::vector<int> RatesTried() const {
        std::vector<int> rates;
        for (const int rate : FRequestRates)
            if (rates.empty() || rates.back() != rate)
                rates.push_back(rate);
        return rates;
    }
    void RecordRates() {
        Heater->OnRequest = [this](const TBytes&, int ARate) { FRequestRates.push_back(ARate); };
    }

    std::unique_ptr<THeaterSimulator> Heater;

private:
    QTemporaryDir FFolder;
    std::vector<int> FRequestRates;
};
