#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

// What a test plan step does with the heater.
enum class TPlanStepKind { WaitStream, Start, Hold, PumpOn, PumpOff, Stop };

// A closed range of a measured value.
struct TPlanRange {
    double Min{0};
    double Max{0};

    bool Holds(double AValue) const { return AValue >= Min && AValue <= Max; }
};

// One step of a plan with its limits; a limit that is not given is not checked.
struct TPlanStep {
    TPlanStepKind Kind{TPlanStepKind::WaitStream};
    // Where the step begins in the plan's file, counted from 1.
    int Line{0};
    // Wait, start, pump and stop steps: how long the heater has to show the step's effect, s.
    double Within{0};
    // Hold steps: how long the heater is held in operation, s.
    double Duration{0};
    // Hold steps: the coolant temperature is checked only after this warm-up, s.
    double WarmUp{0};
    std::optional<TPlanRange> Coolant;
    // Hold steps: the least rise of the coolant temperature over the warm-up, °C/min.
    std::optional<double> WarmUpRise;
    std::optional<TPlanRange> Voltage;
    // Hold steps: the fan's speed within this many per cent of its set point, once the set point
    // has stood for FanSettle seconds.
    std::optional<double> FanTolerance;
    double FanSettle{10};
    // Hold steps: the flame indicator (the flame sensor's temperature) stays above this, °C.
    std::optional<double> FlameAbove;
    // Hold steps: the overheat sensor shows at most this much above the coolant, °C.
    std::optional<double> OverheatMargin;
    // Fault codes the heater may show without failing the plan (any step).
    std::vector<int> AllowedFaults;

    // The step as a tester names it: "Пуск", "Работа", …
    QString Title() const;
    // The step's key in a plan file: "start", "hold", …
    static QString Key(TPlanStepKind AKind);
};

// Why a plan was refused: the file, the line (0: the file as a whole) and the reason.
struct TPlanError {
    QString File;
    int Line{0};
    QString Reason;

    // "FILE:LINE: REASON", or "FILE: REASON" for the whole file.
    QString Text() const;
};

// An acceptance test plan, as written by hand in TOML: a name, the products it applies to and
// its steps in order. Read whole and checked before any command is sent: a plan that does not
// parse, or names an unknown step, value or product, is refused with its line.
struct TTestPlan {
    QString Name;
    // Product names as the program names a heater from its firmware ("30QZ", "35QZ").
    QStringList Products;
    std::vector<TPlanStep> Steps;
    QString FileName;
    // SHA-256 of the file's bytes, lowercase hexadecimal: names the very plan a heater passed.
    QString Sha256;

    bool AppliesTo(const QString& AProductName) const;

    // A larger file is no plan; it is refused unread.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    static std::variant<TTestPlan, TPlanError> Parse(const QByteArray& AText,
                                                     const QString& AFileName);
    static std::variant<TTestPlan, TPlanError> Load(const QString& AFileName);
};
