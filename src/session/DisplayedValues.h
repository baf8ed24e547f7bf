#pragma once

#include "LogReader.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>

// The columns of a journal row: the values of the heater's run, in the order the tiles show them.
enum class TJournalColumn {
    OperatingState,
    Stage,
    Mode,
    WorkTime,
    ModeTime,
    StartKey,
    PumpKey,
    EconomyKey,
    AdditionalHeatingKey,
    FanSetPoint,
    FanSpeed,
    IgnitionUnit,
    FuelValve,
    Pump,
    HeatingElement,
    FlameIndicator,
    LiquidTemperature,
    OverheatTemperature,
    PlateTemperature,
    Voltage,
    Flame,
    Faults,
    Count
};

// The values the main page shows, in the order of its tiles.
enum class TValueId {
    Product,
    Version,
    SerialNumber,
    OperatingState,
    Stage,
    Mode,
    WorkTime,
    ModeTime,
    StartKey,
    PumpKey,
    EconomyKey,
    AdditionalHeatingKey,
    FanSetPoint,
    FanSpeed,
    IgnitionUnit,
    FuelValve,
    Pump,
    HeatingElement,
    FlameIndicator,
    LiquidTemperature,
    OverheatTemperature,
    PlateTemperature,
    Voltage,
    Flame,
    Faults,
    Count
};

// How a value is shown: a text, a number with its unit, or an on/off state with a lamp.
enum class TValueKind { Text, Numeric, OnOff };

// One value of the main page: its tile (title, icon, kind, catalogue default, unit, group) and
// its journal column, where it has one (the product, the version and the serial number describe
// the device rather than its run, and have none).
struct TDisplayedValue {
    TValueId Id;
    const char* Title;
    const char* Icon;
    TValueKind Kind;
    const char* Default;
    const char* Unit;
    const char* Group;
    std::optional<TJournalColumn> Column;
};

constexpr std::size_t DisplayedValueCount = static_cast<std::size_t>(TValueId::Count);
constexpr std::size_t JournalColumnCount = static_cast<std::size_t>(TJournalColumn::Count);

// The one table the tiles, their catalogue and the journal are made from.
const std::array<TDisplayedValue, DisplayedValueCount>& DisplayedValues();
const TDisplayedValue& DisplayedValue(TValueId AId);
// The value a tile of ATitle shows; none for a title the table does not have.
std::optional<TValueId> ValueByTitle(const QString& ATitle);

// "Title (unit)", or the title alone for a value without a unit.
QString JournalHeader(const TDisplayedValue& AValue);
// The headers of the journal's columns, in column order.
QStringList JournalHeaders();
// The text of AColumn's cell for a row of the device log, as the journal shows it: on/off
// fields as "ВКЛ"/"ВЫКЛ", the voltage with one decimal.
QString JournalCellText(const TDeviceLogRecord& ARecord, TJournalColumn AColumn);
