/*
 * Checks that StatusToText turns each TStatus value into its fixed display text, and that a value
 * no enumerator names falls back to the text of Undefined. A table of state and text pairs drives
 * one assertion per entry. Each failure names the state's integer value so it can be found among
 * the states that share a text.
 */
#include "Protocol.Status.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One table row: a state and the exact text StatusToText must return for it. The comparison goes
// through toStdString(), so the UTF-8 bytes must match exactly.
struct TTextCase {
    TStatus Status;
    std::string Text;
};

} // namespace

// Every state, in the order of the enumeration; several states read the same.
TEST(StatusToText, GivesEveryStateItsText) {
    // The mapping is not one-to-one. IgnitionFlame, OperationBlowdownFlame and BlowdownFlame
    // expect one text; IgnitionFault, OperationBlowdownFault and BlowdownFault another;
    // OperationBlowdown and Blowdown a third. A change to one of these texts may need to touch
    // several rows.
    const TTextCase cases[] = {
        {TStatus::Undefined, "Неизвестный режим работы"},
        {TStatus::StandBy, "Ожидание команды"},
        {TStatus::SaveData, "Сохранение данных о пуске после завершения работы"},
        {TStatus::IgnitionInitial, "Продувка при запуске"},
        {TStatus::IgnitionSpark, "Разогрев свечи зажигания"},
        {TStatus::Ignition1, "Розжиг №1"},
        {TStatus::IgnitionInter, "Продувка между розжигами"},
        {TStatus::Ignition2, "Розжиг №2"},
        {TStatus::IgnitionChamber, "Прогрев камеры сгорания"},
        {TStatus::IgnitionFlame, "Продувка при срыве пламени"},
        {TStatus::IgnitionFault, "Продувка при неисправности"},
        {TStatus::OperationP0, "Работа на мощности 0%"},
        {TStatus::OperationP10, "Работа на мощности 10%"},
        {TStatus::OperationP20, "Работа на мощности 20%"},
        {TStatus::OperationP30, "Работа на мощности 30%"},
        {TStatus::OperationP40, "Работа на мощности 40%"},
        {TStatus::OperationP50, "Работа на мощности 50%"},
        {TStatus::OperationP60, "Работа на мощности 60%"},
        {TStatus::OperationP70, "Работа на мощности 70%"},
        {TStatus::OperationP80, "Работа на мощности 80%"},
        {TStatus::OperationP90, "Работа на мощности 90%"},
        {TStatus::OperationP100, "Работа на мощности 100%"},
        {TStatus::OperationStandBy, "Ждущий режим"},
        {TStatus::OperationPumping, "Работа помпы/вентиляция"},
        {TStatus::OperationPumpingFuel, "Подкачка топливного насоса"},
        {TStatus::OperationBlowdown, "Продувка изделия"},
        {TStatus::OperationBlowdownFlame, "Продувка при срыве пламени"},
        {TStatus::OperationBlowdownNoPump, "Продувка без топливного насоса"},
        {TStatus::OperationBlowdownFault, "Продувка при неисправности"},
        {TStatus::NoOperating, "Не работает"},
        {TStatus::Blowdown, "Продувка изделия"},
        {TStatus::BlowdownFlame, "Продувка при срыве пламени"},
        {TStatus::BlowdownNoPump, "Продувка без топливного насоса"},
        {TStatus::BlowdownFault, "Продувка при неисправности"},
        {TStatus::PreBlowndown, "Предпродувка"},
        {TStatus::PreparationIgnition, "Подготовка к розжигу"},
        {TStatus::InitialDiagnostic, "Стартовая диагностика"},
        {TStatus::FanStarting, "Запуск нагнетателя воздуха"},
        {TStatus::WaitingForTempDecrease, "Ожидание снижения температуры"},
        {TStatus::BlowingOnStart, "Проверка датчика корпуса при пуске"},
        {TStatus::ShuttingDownNormal, "Нормальное завершение работы"},
        {TStatus::ShuttingDownBlowdownOverheat, "Продувка при перегреве"},
        {TStatus::ShuttingDownBlowdownFault, "Продувка при ошибке"},
        {TStatus::ShuttingDownNoFP, "Завершение без ТН"},
        {TStatus::ShuttingDownNoGP, "Завершение без свечи и ТН"},
        {TStatus::PCBTesting, "Проверка платы"},
        {TStatus::FanCalibration, "Калибровка коллекторного НВ"},
        {TStatus::ManualMode, "Ручной режим работы"},
        {TStatus::TestMode, "Тестовый режим"},
    };
    for (const TTextCase& expected : cases) {
        // The texts alone cannot tell which of several same-text states failed. The trace adds the
        // state's integer to every failure raised in this iteration.
        SCOPED_TRACE(testing::Message() << "state " << static_cast<int>(expected.Status));
        // QString is converted to std::string so that gtest prints both sides readably when they
        // differ.
        EXPECT_EQ(StatusToText(expected.Status).toStdString(), expected.Text);
    }
}

// Covers out-of-range values on both sides of the enumeration.
TEST(StatusToText, ReadsAValueOutsideTheEnumerationAsUnknown) {
    // 49 and -1 are forced into TStatus by a cast. Both must read as Undefined does, so an
    // unmapped value still gets a text rather than an empty string.
    EXPECT_EQ(StatusToText(static_cast<TStatus>(49)).toStdString(), "Неизвестный режим работы");
    EXPECT_EQ(StatusToText(static_cast<TStatus>(-1)).toStdString(), "Неизвестный режим работы");
}
