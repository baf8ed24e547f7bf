/*
 * Turns a device operating status into the Russian caption shown to the user. One switch covers
 * the statuses; several statuses reached from different phases share one caption, and a value
 * outside the enumeration gets the caption of the undefined status.
 */
#include "Protocol.Status.h"

// Captions are fixed literals, so equal captions do not mean equal statuses; a caller that needs
// the exact state must keep the TStatus value itself.
QString StatusToText(TStatus AStatus) {
    switch (AStatus) {
    case TStatus::Undefined:
        return QStringLiteral("Неизвестный режим работы");
    case TStatus::StandBy:
        return QStringLiteral("Ожидание команды");
    case TStatus::SaveData:
        return QStringLiteral("Сохранение данных о пуске после завершения работы");
    // Each ignition phase has its own caption, so these can be told apart from the text alone,
    // unlike the blowdown cases below.
    case TStatus::IgnitionInitial:
        return QStringLiteral("Продувка при запуске");
    case TStatus::IgnitionSpark:
        return QStringLiteral("Разогрев свечи зажигания");
    case TStatus::Ignition1:
        return QStringLiteral("Розжиг №1");
    case TStatus::IgnitionInter:
        return QStringLiteral("Продувка между розжигами");
    case TStatus::Ignition2:
        return QStringLiteral("Розжиг №2");
    case TStatus::IgnitionChamber:
        return QStringLiteral("Прогрев камеры сгорания");
    // Flame-failure blow-through reached from ignition, from operation or as a plain blowdown
    // shows one caption; the text does not say which phase it came from.
    case TStatus::IgnitionFlame:
    case TStatus::OperationBlowdownFlame:
    case TStatus::BlowdownFlame:
        return QStringLiteral("Продувка при срыве пламени");
    // Likewise one caption serves the fault blow-through from all three phases.
    case TStatus::IgnitionFault:
    case TStatus::OperationBlowdownFault:
    case TStatus::BlowdownFault:
        return QStringLiteral("Продувка при неисправности");
    // Power levels run from 0% to 100% in steps of 10, one status and one caption per step.
    case TStatus::OperationP0:
        return QStringLiteral("Работа на мощности 0%");
    case TStatus::OperationP10:
        return QStringLiteral("Работа на мощности 10%");
    case TStatus::OperationP20:
        return QStringLiteral("Работа на мощности 20%");
    case TStatus::OperationP30:
        return QStringLiteral("Работа на мощности 30%");
    case TStatus::OperationP40:
        return QStringLiteral("Работа на мощности 40%");
    case TStatus::OperationP50:
        return QStringLiteral("Работа на мощности 50%");
    case TStatus::OperationP60:
        return QStringLiteral("Работа на мощности 60%");
    case TStatus::OperationP70:
        return QStringLiteral("Работа на мощности 70%");
    case TStatus::OperationP80:
        return QStringLiteral("Работа на мощности 80%");
    case TStatus::OperationP90:
        return QStringLiteral("Работа на мощности 90%");
    case TStatus::OperationP100:
        return QStringLiteral("Работа на мощности 100%");
    case TStatus::OperationStandBy:
        return QStringLiteral("Ждущий режим");
    case TStatus::OperationPumping:
        return QStringLiteral("Работа помпы/вентиляция");
    case TStatus::OperationPumpingFuel:
        return QStringLiteral("Подкачка топливного насоса");
    // Product blowdown and blowdown without the fuel pump each merge an operation-phase status
    // with a standalone one.
    case TStatus::OperationBlowdown:
    case TStatus::Blowdown:
        return QStringLiteral("Продувка изделия");
    case TStatus::OperationBlowdownNoPump:
    case TStatus::BlowdownNoPump:
        return QStringLiteral("Продувка без топливного насоса");
    case TStatus::NoOperating:
        return QStringLiteral("Не работает");
    case TStatus::PreBlowndown:
        return QStringLiteral("Предпродувка");
    case TStatus::PreparationIgnition:
        return QStringLiteral("Подготовка к розжигу");
    case TStatus::InitialDiagnostic:
        return QStringLiteral("Стартовая диагностика");
    case TStatus::FanStarting:
        return QStringLiteral("Запуск нагнетателя воздуха");
    case TStatus::WaitingForTempDecrease:
        return QStringLiteral("Ожидание снижения температуры");
    case TStatus::BlowingOnStart:
        return QStringLiteral("Проверка датчика корпуса при пуске");
    // Shutdown statuses, including the two that end without part of the equipment, as their
    // captions state.
    case TStatus::ShuttingDownNormal:
        return QStringLiteral("Нормальное завершение работы");
    case TStatus::ShuttingDownBlowdownOverheat:
        return QStringLiteral("Продувка при перегреве");
    case TStatus::ShuttingDownBlowdownFault:
        return QStringLiteral("Продувка при ошибке");
    case TStatus::ShuttingDownNoFP:
        return QStringLiteral("Завершение без ТН");
    case TStatus::ShuttingDownNoGP:
        return QStringLiteral("Завершение без свечи и ТН");
    case TStatus::PCBTesting:
        return QStringLiteral("Проверка платы");
    case TStatus::FanCalibration:
        return QStringLiteral("Калибровка коллекторного НВ");
    // An enumerator added to TStatus without a case here reaches the fallback below and shows the
    // undefined caption.
    case TStatus::ManualMode:
        return QStringLiteral("Ручной режим работы");
    case TStatus::TestMode:
        return QStringLiteral("Тестовый режим");
    }
    // A value outside the enumeration reads like an unknown state.
    return StatusToText(TStatus::Undefined);
}
