#include "SessionRecord.h"

#include "Protocol3.Status.h"
#include "Utilities.h"

#include <QLocale>

namespace SessionRecord {

TDerivedStates DeriveStates(const TParams& AParams, const TProductInfo& AProduct) {
    TDerivedStates states{AParams.HeaterEconomyState_F, AParams.HeaterEngineStarted_F,
                          AProduct.errorPacket_2 ? AParams.ElementEnableF : AParams.ElementOn};
    if (AProduct.errorPacket_1) {
        states.Economy = ~states.Economy & 1;
        states.Engine = ~states.Engine & 1;
    }
    return states;
}

QString SoftwareVersion(const TBytes& AVersion) {
    const bool shortForm = AVersion.size() >= 5 && AVersion[4] == 0xFF;
    const std::size_t parts = shortForm ? 4 : std::min<std::size_t>(AVersion.size(), 5);
    return TUtils::BytesToString(TBytes(AVersion.begin(), AVersion.begin() + parts),
                                 QStringLiteral("."));
}

std::optional<QString> SoftwareDate(const TBytes& AVersion) {
    if (AVersion.size() != 8)
        return std::nullopt;
    return QString::asprintf("%.2d.%.2d.%.4d", AVersion[5], AVersion[6], AVersion[7] + 2000);
}

QString SerialNumberText(const TParams& AParams) {
    return QString::number(AParams.AssemblyDevice) + QLatin1Char('.') +
           QString::number(AParams.IdDevice);
}

QString VoltageText(double AVoltage) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(AVoltage, 'f', 1);
}

QString OperatingStateText(const QString& AProductName, const TParams& AParams) {
    return StatusToText(
        TProtocol3StatusExtractor::Extract(AProductName, AParams.Stage, AParams.Mode, -1));
}

QString Comment(const QString& AProductName, const TParams& AParams) {
    return QStringLiteral("Лог работы устройства ") + AProductName + QStringLiteral(", сборка: ") +
           QString::number(AParams.AssemblyDevice) + QStringLiteral(", серийный: ") +
           QString::number(AParams.IdDevice);
}

const QStringList& CommonNames() {
    static const QStringList names{QStringLiteral("Name"), QStringLiteral("Version"),
                                   QStringLiteral("SerialNumber")};
    return names;
}

QString VersionLine(const QString& ASoftwareVersion, const QString& ASoftwareDate) {
    return QStringLiteral(" :") + ASoftwareVersion + QStringLiteral(". Date: ") + ASoftwareDate;
}

const QStringList& Header() {
    static const QStringList header{QStringLiteral("Режим работы"),
                                    QStringLiteral("Стадия"),
                                    QStringLiteral("Режим"),
                                    QStringLiteral("Вр. работы"),
                                    QStringLiteral("Вр. на режиме"),
                                    QStringLiteral("Кн. пуск"),
                                    QStringLiteral("Кн. помпа"),
                                    QStringLiteral("Кн. эко. реж."),
                                    QStringLiteral("Кн. реж. догр."),
                                    QStringLiteral("Об. зад."),
                                    QStringLiteral("Об. изм."),
                                    QStringLiteral("Блок розж."),
                                    QStringLiteral("Топл. кл."),
                                    QStringLiteral("Помпа"),
                                    QStringLiteral("ТЭН"),
                                    QStringLiteral("Индик. плам."),
                                    QStringLiteral("Темп. жидк."),
                                    QStringLiteral("Темп. перег."),
                                    QStringLiteral("Темп. платы"),
                                    QStringLiteral("Напряжение"),
                                    QStringLiteral("Пламя"),
                                    QStringLiteral("Неисправность")};
    return header;
}

QVariantList Row(const QString& AProductName, const TParams& AParams,
                 const TDerivedStates& AStates) {
    const TParams& p = AParams;
    return {OperatingStateText(AProductName, p),
            p.Stage,
            p.Mode,
            p.WorkOperationTime,
            p.ModeOperationTime,
            p.KeyHeaterState_F,
            p.KeyPumpState,
            AStates.Economy,
            AStates.Engine,
            p.FanSpeedSetPoint,
            p.FanSpeed,
            p.SparkPlugPercentage,
            p.FuelValveState,
            p.PumpState,
            AStates.HeatingElement,
            p.FlameTemperature,
            p.LiquidTemperature,
            p.OverheatTemperature,
            p.PlateTemperature,
            VoltageText(p.Voltage),
            p.FlameExistsF,
            p.ErrorCode};
}

} // namespace SessionRecord
