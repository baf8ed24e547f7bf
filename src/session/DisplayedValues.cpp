/*
 * Holds the one table of displayed values and derives from it the tile lookups, the journal's
 * headers and the text of each journal cell. DisplayedValue reads a row by the ordinal of its
 * TValueId, so the rows must stay in enum order. JournalHeaders places each header at its row's
 * column ordinal and skips rows without a column. JournalCellText works from a TDeviceLogRecord
 * rather than the table, reading the field that feeds each column.
 */
#include "DisplayedValues.h"

namespace {
// The same texts the table uses as the on/off defaults, so tiles and journal show on/off alike.
const QString On = QStringLiteral("ВКЛ");
const QString Off = QStringLiteral("ВЫКЛ");

// Returns a reference to one of the two namespace constants, which live as long as the program.
const QString& OnOffText(bool AOn) {
    return AOn ? On : Off;
}

using enum TValueId;
using enum TValueKind;
using TColumn = TJournalColumn;

const char* const Controls = "Управление";
const char* const ActuatorValue = "Значение исполнительного элемента";
const char* const ActuatorState = "Состояние исполнительного элемента";
const char* const Sensor = "Значение датчика";

// Row i must carry the TValueId whose ordinal is i, because DisplayedValue indexes by ordinal with
// no search. The Default column is the catalogue default. Only Product, Version and SerialNumber
// have no journal column.
const std::array<TDisplayedValue, DisplayedValueCount> Values{{
    {Product, "Изделие", "\u2699\uFE0F", Text, "", "", "", std::nullopt},
    {Version, "Версия ПО", "\u2699\uFE0F", Text, "", "", "", std::nullopt},
    {SerialNumber, "Серийный номер", "\u2699\uFE0F", Text, "", "", "", std::nullopt},
    {OperatingState, "Режим работы", "\u2699\uFE0F", Text, "", "", "", TColumn::OperatingState},
    {Stage, "Стадия", "🌡", Numeric, "0", "", "", TColumn::Stage},
    {Mode, "Режим", "🌡", Numeric, "0", "", "", TColumn::Mode},
    {WorkTime, "Вр. работы", "🌡", Numeric, "0", "с", "", TColumn::WorkTime},
    {ModeTime, "Вр. на режиме", "🌡", Numeric, "0", "с", "", TColumn::ModeTime},
    {StartKey, "Кн. пуск", "🔘", OnOff, "ВЫКЛ", "", Controls, TColumn::StartKey},
    {PumpKey, "Кн. помпа", "💧", OnOff, "ВЫКЛ", "", Controls, TColumn::PumpKey},
    {EconomyKey, "Кн. эко. реж.", "🔋", OnOff, "ВЫКЛ", "", Controls, TColumn::EconomyKey},
    {AdditionalHeatingKey, "Кн. реж. догр.", "♨", OnOff, "ВЫКЛ", "", Controls,
     TColumn::AdditionalHeatingKey},
    {FanSetPoint, "Об. зад.", "🎚", Numeric, "1500", "об/с", ActuatorValue, TColumn::FanSetPoint},
    {FanSpeed, "Об. изм.", "📏", Numeric, "1485", "об/с", ActuatorValue, TColumn::FanSpeed},
    {IgnitionUnit, "Блок розж.", "🔥", OnOff, "ВКЛ", "", ActuatorState, TColumn::IgnitionUnit},
    {FuelValve, "Топл. кл.", "⛽", OnOff, "ВКЛ", "", ActuatorState, TColumn::FuelValve},
    {Pump, "Помпа", "🔧", OnOff, "ВКЛ", "", ActuatorState, TColumn::Pump},
    {HeatingElement, "ТЭН", "🔌", OnOff, "ВКЛ", "", ActuatorState, TColumn::HeatingElement},
    {FlameIndicator, "Индик. плам.", "📊", Numeric, "1024", "ед.", Sensor, TColumn::FlameIndicator},
    {LiquidTemperature, "Темп. жидк.", "🌡", Numeric, "75", "°C", Sensor,
     TColumn::LiquidTemperature},
    {OverheatTemperature, "Темп. перег.", "🌡", Numeric, "85", "°C", Sensor,
     TColumn::OverheatTemperature},
    {PlateTemperature, "Темп. платы", "🌡", Numeric, "45", "°C", Sensor,
     TColumn::PlateTemperature},
    {Voltage, "Напряжение", "⚡", Numeric, "230", "В", Sensor, TColumn::Voltage},
    {Flame, "Пламя", "🎇", OnOff, "ЕСТЬ", "", Sensor, TColumn::Flame},
    {Faults, "Неисправности", "✅", Text, "ОТСУТСТВУЮТ", "", "Диагностика", TColumn::Faults},
}};
} // namespace

// A reference to the namespace-level table, valid for the whole run.
const std::array<TDisplayedValue, DisplayedValueCount>& DisplayedValues() {
    return Values;
}

// AId must be a real value below Count, since its ordinal indexes the array with no bounds check.
const TDisplayedValue& DisplayedValue(TValueId AId) {
    return Values[static_cast<std::size_t>(AId)];
}

// A linear scan that compares the whole title exactly and case-sensitively, after decoding the
// table's UTF-8 text. The table's titles are distinct, so at most one row can match; "Режим" does
// not match "Режим работы".
std::optional<TValueId> ValueByTitle(const QString& ATitle) {
    for (const TDisplayedValue& value : Values)
        if (ATitle == QString::fromUtf8(value.Title))
            return value.Id;
    return std::nullopt;
}

// For example, LiquidTemperature gives "Темп. жидк. (°C)", and Stage, whose unit is empty, gives
// "Стадия".
QString JournalHeader(const TDisplayedValue& AValue) {
    const QString title = QString::fromUtf8(AValue.Title);
    const QString unit = QString::fromUtf8(AValue.Unit);
    return unit.isEmpty() ? title : title + QStringLiteral(" (") + unit + u')';
}

// Starts with JournalColumnCount empty strings and fills each at its row's column ordinal. The 22
// rows that have a column name each of the 22 columns once, so no header stays empty.
QStringList JournalHeaders() {
    QStringList headers(JournalColumnCount);
    for (const TDisplayedValue& value : Values)
        if (value.Column)
            headers[static_cast<qsizetype>(*value.Column)] = JournalHeader(value);
    return headers;
}

// Unlike the tiles, the journal counts any positive actuator state as on.
QString JournalCellText(const TDeviceLogRecord& ARecord, TJournalColumn AColumn) {
    const TDeviceLogRecord& r = ARecord;
    // Start, pump, economy and heating keys count as on only at exactly 1, while actuators and
    // flame count as on at 1 or more. With a state of 2, the fuel valve shows "ВКЛ" and the start
    // key shows "ВЫКЛ". The additional-heating key reads EngineState.
    switch (AColumn) {
    case TJournalColumn::OperatingState:
        return r.OperatingState;
    case TJournalColumn::Stage:
        return QString::number(r.Stage);
    case TJournalColumn::Mode:
        return QString::number(r.Mode);
    case TJournalColumn::WorkTime:
        return QString::number(r.WorkOperationTime);
    case TJournalColumn::ModeTime:
        return QString::number(r.ModeOperationTime);
    case TJournalColumn::StartKey:
        return OnOffText(r.KeyHeaterState == 1);
    case TJournalColumn::PumpKey:
        return OnOffText(r.KeyPumpState == 1);
    case TJournalColumn::EconomyKey:
        return OnOffText(r.EconomyState == 1);
    case TJournalColumn::AdditionalHeatingKey:
        return OnOffText(r.EngineState == 1);
    case TJournalColumn::FanSetPoint:
        return QString::number(r.FanSpeedSetPoint);
    case TJournalColumn::FanSpeed:
        return QString::number(r.FanSpeed);
    case TJournalColumn::IgnitionUnit:
        return OnOffText(r.SparkPlugPercentage >= 1);
    case TJournalColumn::FuelValve:
        return OnOffText(r.FuelValveState >= 1);
    case TJournalColumn::Pump:
        return OnOffText(r.PumpState >= 1);
    case TJournalColumn::HeatingElement:
        return OnOffText(r.TEHState >= 1);
    case TJournalColumn::FlameIndicator:
        return QString::number(r.FlameTemperature);
    case TJournalColumn::LiquidTemperature:
        return QString::number(r.LiquidTemperature);
    case TJournalColumn::OverheatTemperature:
        return QString::number(r.OverheatTemperature);
    case TJournalColumn::PlateTemperature:
        return QString::number(r.PlateTemperature);
    case TJournalColumn::Voltage:
        // Formatting is left to TDeviceLogRecord::VoltageText.
        return TDeviceLogRecord::VoltageText(r.Voltage);
    case TJournalColumn::Flame:
        // Flame uses its own pair of texts, "ЕСТЬ"/"НЕТ", and not the on/off texts.
        return r.FlameExists >= 1 ? QStringLiteral("ЕСТЬ") : QStringLiteral("НЕТ");
    case TJournalColumn::Faults:
        // The journal shows the numeric code, so a record without faults shows 0 and not the
        // table's default text.
        return QString::number(r.ErrorCode);
    // Count is no real column; it, like any other value outside the cases, falls through to an
    // empty string.
    case TJournalColumn::Count:
        break;
    }
    return QString();
}
