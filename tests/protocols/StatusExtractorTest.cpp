/*
 * Tests TProtocol3StatusExtractor::Extract, which turns a product name, stage, mode and power into
 * a TStatus, and StatusToText, which turns that status into the text the user reads. Extract first
 * picks a mapping family from fragments of the lower-cased name, in Latin or Cyrillic letters, and
 * the first rule that holds wins. Names that belong to no family give Undefined. Each family then
 * maps stage and mode, and one family also reads power. The helpers below expand short table rows
 * into named cases, so a failure shows the name, stage, mode and power that produced it.
 */
#include "Protocol3.Status.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>

// Failure messages name a state by its ordinal.
static void PrintTo(TStatus AStatus, std::ostream* AOut) {
    *AOut << "TStatus(" << static_cast<int>(AStatus) << ")";
}

namespace {

using S = TStatus;

// The main page passes no power.
constexpr std::int32_t NoPower = -1;

// A full case with the name given per row, used where rows differ in name.
struct TNamedCase {
    const char* Name;
    std::int32_t Stage;
    std::int32_t Mode;
    std::int32_t Power;
    TStatus Expected;
};

// A row of one family's table. Power comes last and has a default, so most rows can leave it out.
struct TPairCase {
    std::int32_t Stage;
    std::int32_t Mode;
    TStatus Expected;
    std::int32_t Power = NoPower;
};

void ExpectStatuses(std::initializer_list<TNamedCase> ACases) {
    for (const TNamedCase& c : ACases) {
        // Attaches the inputs to every failure in this iteration, since the rows themselves carry
        // no label.
        SCOPED_TRACE(testing::Message() << "\"" << c.Name << "\" stage " << c.Stage << " mode "
                                        << c.Mode << " power " << c.Power);
        // Names are decoded as UTF-8 because many of them contain Cyrillic letters.
        EXPECT_EQ(
            TProtocol3StatusExtractor::Extract(QString::fromUtf8(c.Name), c.Stage, c.Mode, c.Power),
            c.Expected);
    }
}

// Checks one family's mapping through a product name of that family.
void ExpectTable(const char* AName, std::initializer_list<TPairCase> ACases) {
    // Each row becomes a one-case call, so its trace names the probe name of the family.
    for (const TPairCase& c : ACases)
        ExpectStatuses({{AName, c.Stage, c.Mode, c.Power, c.Expected}});
}

} // namespace

// Each probe below gives its result in exactly one family, so it shows which family a name
// was mapped with: (0,0) StandBy only for 14KX-10; (3,5) StandBy only for Kivor/RIVO;
// (3,13) OperationP50 only for 14KX-mini/RIVO-14; (1,2) WaitingForTempDecrease only for
// 30QZ/35QZ; (3,0) with power 6 OperationP70 only for 2R/2N; (4,3) IgnitionInitial only for
// 4R/44N; (4,1) BlowdownFlame only for the 8/9 air heaters.
TEST(StatusExtractorChoosesTable, ByTheFragmentsOfTheLowerCasedName) {
    // Upper and lower case, and Cyrillic letters that look like Latin ones, are probed for the
    // same families. Each row passes only if its name reached the single family whose result its
    // probe expects.
    ExpectStatuses({
        {"14KX-10", 0, 0, NoPower, S::StandBy},
        {"14КХ-10", 0, 0, NoPower, S::StandBy},

        {"KIVOR", 3, 5, NoPower, S::StandBy},
        {"RIVO-5", 3, 5, NoPower, S::StandBy},
        {"Rivo 6", 3, 5, NoPower, S::StandBy},
        {"rivo-10", 3, 5, NoPower, S::StandBy},

        {"14KX-MINI", 3, 13, NoPower, S::OperationP50},
        {"14кх-mini", 3, 13, NoPower, S::OperationP50},
        {"RIVO-14", 3, 13, NoPower, S::OperationP50},

        {"30QZ", 1, 2, NoPower, S::WaitingForTempDecrease},
        {"35QZ", 1, 2, NoPower, S::WaitingForTempDecrease},
        {"30QZ KOVA", 1, 2, NoPower, S::WaitingForTempDecrease},
        {"30КХ", 1, 2, NoPower, S::WaitingForTempDecrease},
        {"35кх", 1, 2, NoPower, S::WaitingForTempDecrease},

        {"Ventar 2R", 3, 0, 6, S::OperationP70},
        {"ВЕНТАР 2Г", 3, 0, 6, S::OperationP70},
        {"AIR 2N", 3, 0, 6, S::OperationP70},
        {"ОВ-2П", 3, 0, 6, S::OperationP70},

        {"Ventar 4R", 4, 3, NoPower, S::IgnitionInitial},
        {"ОВ 4Г", 4, 3, NoPower, S::IgnitionInitial},
        {"Air 44N", 4, 3, NoPower, S::IgnitionInitial},
        {"ob-44п", 4, 3, NoPower, S::IgnitionInitial},
        {"Вентар 44R", 4, 3, NoPower, S::IgnitionInitial},

        {"Ventar 8", 4, 1, NoPower, S::BlowdownFlame},
        {"ОВ-9", 4, 1, NoPower, S::BlowdownFlame},
    });
}

// When a name holds fragments of two families, the expected result is that of the rule tested
// first. For example, stage 1 mode 2 gives WaitingForTempDecrease, which only the liquid family
// returns, even though an air fragment follows in the name.
TEST(StatusExtractorChoosesTable, TakesTheFirstRuleThatHolds) {
    ExpectStatuses({
        // A RIVO-14 with 5, 6 or 10 in its name is mapped like the small RIVOs.
        {"RIVO-14 5", 3, 5, NoPower, S::StandBy},
        {"RIVO-14 v10", 3, 5, NoPower, S::StandBy},
        // 14KX-10 comes before everything else.
        {"Kivor 14KX-10", 0, 0, NoPower, S::StandBy},
        // The liquid-heater families come before the air heaters.
        {"30QZ Air 2R", 1, 2, NoPower, S::WaitingForTempDecrease},
        // Among the air heaters 2R comes before 4R, and 4R before 8/9.
        {"Ventar 2R 4R", 3, 0, 6, S::OperationP70},
        {"Ventar 4R 8", 4, 3, NoPower, S::IgnitionInitial},
    });
}

// With no family chosen, every input gives Undefined, even stage 3 mode 0 with power 6, which
// reads as OperationP70 in the family that uses power. For these families, a name word or a model
// fragment on its own is not enough.
TEST(StatusExtractorChoosesTable, LeavesNamesOfNoFamilyUndefined) {
    ExpectStatuses({
        {"Неизвестно", 0, 1, NoPower, S::Undefined},
        {"", 0, 1, NoPower, S::Undefined},
        // RIVO alone belongs to no family.
        {"RIVO", 0, 1, NoPower, S::Undefined},
        // An air heater whose model is none of 2R/2N, 4R/44N, 8, 9.
        {"Ventar", 0, 1, NoPower, S::Undefined},
        {"Ventar", 3, 0, 6, S::Undefined},
        {"Ventar 4N", 0, 1, NoPower, S::Undefined},
        // Air heaters known to the decoder by other names are not mapped here.
        {"Стражец 2R", 0, 1, NoPower, S::Undefined},
        {"Калена 4R", 0, 1, NoPower, S::Undefined},
        {"Tork 8", 0, 1, NoPower, S::Undefined},
        {"Торк 2N", 0, 1, NoPower, S::Undefined},
        {"Бродец 9", 0, 1, NoPower, S::Undefined},
    });
}

// Stages 0 and 1 ignore the mode, so even mode -3 gives StandBy. In stage 3, modes 0 to 10 step
// the power by ten, so mode 7 gives OperationP70. Stages below 0 or above 5 give Undefined.
TEST(StatusExtractorTable, Of14KX10) {
    // clang-format off
    ExpectTable("14KX-10", {
        {0, 0, S::StandBy}, {0, 7, S::StandBy}, {0, -3, S::StandBy},
        {1, 0, S::OperationStandBy}, {1, 99, S::OperationStandBy},
        {2, 0, S::IgnitionInitial}, {2, 1, S::Ignition1}, {2, 2, S::IgnitionInter},
        {2, 3, S::Ignition2}, {2, 4, S::IgnitionChamber}, {2, 5, S::IgnitionFlame},
        {2, 6, S::Undefined},
        {3, 0, S::OperationP0}, {3, 1, S::OperationP10}, {3, 2, S::OperationP20},
        {3, 3, S::OperationP30}, {3, 4, S::OperationP40}, {3, 5, S::OperationP50},
        {3, 6, S::OperationP60}, {3, 7, S::OperationP70}, {3, 8, S::OperationP80},
        {3, 9, S::OperationP90}, {3, 10, S::OperationP100}, {3, 11, S::Undefined},
        {3, 21, S::Blowdown}, {3, 22, S::BlowdownFlame}, {3, 23, S::Undefined},
        {3, 29, S::OperationStandBy}, {3, 30, S::OperationPumping}, {3, 31, S::Undefined},
        {4, 0, S::Blowdown}, {4, 1, S::Undefined}, {4, 3, S::BlowdownFault},
        {4, 4, S::BlowdownNoPump}, {4, 5, S::Undefined},
        {5, 0, S::TestMode}, {5, 1, S::Undefined},
        {-1, 0, S::Undefined},
        {6, 0, S::Undefined},
    });
    // clang-format on
}

// Stage 1 ignores the mode. Stage 3 is not a power scale here: mode 1 gives OperationP100, mode 8
// gives OperationP50 and mode 5 gives StandBy. In stage 4, modes 0 and 2 both give Blowdown.
TEST(StatusExtractorTable, OfKivorAndRivo) {
    // clang-format off
    ExpectTable("Kivor", {
        {0, 0, S::Undefined}, {0, 1, S::StandBy}, {0, 2, S::IgnitionInitial},
        {0, 3, S::Undefined},
        {1, 0, S::OperationStandBy}, {1, 42, S::OperationStandBy},
        {2, 0, S::IgnitionInitial}, {2, 1, S::IgnitionSpark}, {2, 2, S::Undefined},
        {2, 3, S::Ignition1}, {2, 4, S::Ignition2}, {2, 5, S::IgnitionFlame},
        {2, 6, S::IgnitionChamber}, {2, 7, S::IgnitionInter}, {2, 8, S::Undefined},
        {3, 0, S::OperationP0}, {3, 1, S::OperationP100}, {3, 2, S::Undefined},
        {3, 3, S::Undefined}, {3, 4, S::OperationBlowdown}, {3, 5, S::StandBy},
        {3, 6, S::OperationBlowdownNoPump}, {3, 7, S::OperationPumping},
        {3, 8, S::OperationP50}, {3, 9, S::Undefined},
        {4, 0, S::Blowdown}, {4, 1, S::BlowdownFault}, {4, 2, S::Blowdown},
        {4, 3, S::BlowdownNoPump}, {4, 4, S::Undefined},
        {5, 0, S::TestMode}, {5, 1, S::Undefined},
        {-1, 1, S::Undefined},
        {6, 0, S::Undefined},
    });
    // clang-format on
}

// Stage 3 power modes start at 10: mode 10 gives OperationP0, 13 gives OperationP50 and 16 gives
// OperationP100, while mode 0 gives Undefined. Modes in the 30s and at 40 and 41 cover blowdown,
// standby and pumping.
TEST(StatusExtractorTable, Of14KXMiniAndRivo14) {
    // clang-format off
    ExpectTable("RIVO-14", {
        {0, 0, S::Undefined}, {0, 1, S::StandBy}, {0, 2, S::IgnitionInitial},
        {1, 0, S::OperationStandBy}, {1, 77, S::OperationStandBy},
        {2, 0, S::IgnitionInitial}, {2, 1, S::IgnitionSpark}, {2, 2, S::Undefined},
        {2, 3, S::Ignition1}, {2, 4, S::Ignition2}, {2, 5, S::IgnitionFlame},
        {2, 6, S::IgnitionChamber}, {2, 7, S::IgnitionInter},
        {3, 0, S::Undefined}, {3, 10, S::OperationP0}, {3, 13, S::OperationP50},
        {3, 16, S::OperationP100}, {3, 30, S::OperationBlowdown}, {3, 31, S::BlowdownNoPump},
        {3, 32, S::Undefined}, {3, 33, S::OperationBlowdownFlame}, {3, 40, S::OperationStandBy},
        {3, 41, S::OperationPumping},
        {4, 0, S::Blowdown}, {4, 1, S::BlowdownFault}, {4, 2, S::Blowdown},
        {4, 3, S::BlowdownNoPump},
        // This family has no test mode.
        {5, 0, S::Undefined},
        {-1, 1, S::Undefined},
        {6, 0, S::Undefined},
    });
    // clang-format on
}

// Stage 3 has three power scales, modes 0 to 10, 11 to 20 and 50 to 59, so 11 gives OperationP10
// and 55 gives OperationP50. The single modes 25, 26 and 27 give 0, 50 and 100 percent. Blowdown
// covers modes 21 to 23 and 28. Pumping holds at the probed modes 30, 35, 40, 45 and 49, but not
// at 31, 34 or 39. In stage 2, modes 8, 10 and 9 repeat the results of modes 1, 2 and 3.
TEST(StatusExtractorTable, Of30QZAnd35QZ) {
    // clang-format off
    ExpectTable("35QZ", {
        {0, 0, S::Undefined}, {0, 1, S::StandBy}, {0, 2, S::Undefined},
        {0, 3, S::IgnitionInitial}, {0, 5, S::SaveData},
        {1, 0, S::InitialDiagnostic}, {1, 1, S::FanStarting}, {1, 2, S::WaitingForTempDecrease},
        {1, 3, S::BlowingOnStart}, {1, 4, S::OperationStandBy}, {1, 5, S::Undefined},
        {2, 0, S::IgnitionSpark}, {2, 1, S::Ignition1}, {2, 8, S::Ignition1},
        {2, 2, S::IgnitionInter}, {2, 10, S::IgnitionInter}, {2, 3, S::Ignition2},
        {2, 9, S::Ignition2}, {2, 4, S::IgnitionChamber}, {2, 5, S::IgnitionFlame},
        {2, 6, S::OperationBlowdown}, {2, 7, S::PreparationIgnition}, {2, 11, S::Undefined},
        {3, 0, S::OperationP0}, {3, 25, S::OperationP0}, {3, 50, S::OperationP0},
        {3, 1, S::OperationP10}, {3, 11, S::OperationP10}, {3, 51, S::OperationP10},
        {3, 2, S::OperationP20}, {3, 12, S::OperationP20}, {3, 52, S::OperationP20},
        {3, 3, S::OperationP30}, {3, 13, S::OperationP30}, {3, 53, S::OperationP30},
        {3, 4, S::OperationP40}, {3, 14, S::OperationP40}, {3, 54, S::OperationP40},
        {3, 5, S::OperationP50}, {3, 15, S::OperationP50}, {3, 26, S::OperationP50},
        {3, 55, S::OperationP50}, {3, 6, S::OperationP60}, {3, 16, S::OperationP60},
        {3, 56, S::OperationP60}, {3, 7, S::OperationP70}, {3, 17, S::OperationP70},
        {3, 57, S::OperationP70}, {3, 8, S::OperationP80}, {3, 18, S::OperationP80},
        {3, 58, S::OperationP80}, {3, 9, S::OperationP90}, {3, 19, S::OperationP90},
        {3, 10, S::OperationP100}, {3, 20, S::OperationP100}, {3, 27, S::OperationP100},
        {3, 59, S::OperationP100}, {3, 21, S::OperationBlowdown}, {3, 22, S::OperationBlowdown},
        {3, 23, S::OperationBlowdown}, {3, 28, S::OperationBlowdown}, {3, 24, S::Undefined},
        {3, 29, S::OperationStandBy}, {3, 30, S::OperationPumping},
        {3, 35, S::OperationPumping}, {3, 40, S::OperationPumping},
        {3, 45, S::OperationPumping}, {3, 49, S::OperationPumping}, {3, 31, S::Undefined},
        {3, 34, S::Undefined}, {3, 39, S::Undefined}, {3, 60, S::Undefined},
        {4, 0, S::Blowdown}, {4, 1, S::BlowdownFault}, {4, 2, S::BlowdownFault},
        {4, 3, S::BlowdownFault}, {4, 4, S::BlowdownNoPump}, {4, 5, S::BlowdownNoPump},
        {4, 6, S::Undefined},
        {5, 0, S::TestMode}, {5, 1, S::Undefined},
        {-1, 1, S::Undefined},
        {6, 0, S::Undefined},
    });
    // clang-format on
}

// Stage 3 mode 0 takes its step from power, not from mode. Power 0 to 5 gives OperationP0 to
// OperationP50, and power 6 to 9 gives OperationP70 to OperationP100, with no 60 step. Power 10 or
// NoPower gives Undefined. Other stage 3 modes ignore power, so mode 1 with power 6 gives
// Undefined. Stage 1 gives IgnitionInitial for any mode.
TEST(StatusExtractorTable, Of2RAir) {
    // clang-format off
    ExpectTable("Ventar 2R", {
        {0, 0, S::Undefined}, {0, 1, S::StandBy}, {0, 2, S::IgnitionInitial},
        {0, 3, S::Undefined}, {0, 4, S::OperationPumpingFuel},
        {1, 0, S::IgnitionInitial}, {1, 13, S::IgnitionInitial},
        {2, 0, S::IgnitionSpark}, {2, 1, S::Undefined}, {2, 2, S::Ignition1},
        {2, 3, S::Ignition2}, {2, 4, S::IgnitionChamber}, {2, 5, S::IgnitionFlame},
        {2, 6, S::IgnitionInter}, {2, 7, S::Undefined},
        {3, 0, S::OperationP0, 0}, {3, 0, S::OperationP10, 1}, {3, 0, S::OperationP20, 2},
        {3, 0, S::OperationP30, 3}, {3, 0, S::OperationP40, 4}, {3, 0, S::OperationP50, 5},
        {3, 0, S::OperationP70, 6}, {3, 0, S::OperationP80, 7}, {3, 0, S::OperationP90, 8},
        {3, 0, S::OperationP100, 9}, {3, 0, S::Undefined, 10}, {3, 0, S::Undefined, NoPower},
        {3, 1, S::Undefined, 6}, {3, 4, S::OperationBlowdown}, {3, 5, S::OperationStandBy},
        {3, 12, S::OperationBlowdownFlame}, {3, 35, S::OperationPumping}, {3, 40, S::Undefined},
        {4, 0, S::Blowdown}, {4, 1, S::Undefined}, {4, 2, S::BlowdownFault},
        {4, 3, S::BlowdownFault}, {4, 4, S::Undefined},
        {5, 0, S::TestMode}, {5, 1, S::Undefined},
        {-1, 1, S::Undefined},
        {6, 0, S::Undefined},
    });
    // clang-format on
}

// Stage 3 has two power scales without a 60 step, modes 0 to 9 and 11 to 20, so mode 17 gives
// OperationP70 like mode 6. Mode 10, between the two scales, gives Undefined. Pumping covers the
// probed modes 40 to 49. Stage 4 mode 3 gives IgnitionInitial, not a blowdown state.
TEST(StatusExtractorTable, Of4RAir) {
    // clang-format off
    ExpectTable("Ventar 4R", {
        {0, 0, S::Undefined}, {0, 1, S::StandBy}, {0, 2, S::Undefined},
        {0, 3, S::IgnitionInitial}, {0, 4, S::OperationPumpingFuel},
        {1, 0, S::IgnitionInitial}, {1, 9, S::IgnitionInitial},
        {2, 0, S::IgnitionSpark}, {2, 1, S::Ignition1}, {2, 2, S::IgnitionInter},
        {2, 3, S::Ignition2}, {2, 4, S::IgnitionChamber}, {2, 5, S::IgnitionFlame},
        {2, 6, S::Undefined},
        {3, 0, S::OperationP0}, {3, 11, S::OperationP0}, {3, 1, S::OperationP10},
        {3, 12, S::OperationP10}, {3, 2, S::OperationP20}, {3, 13, S::OperationP20},
        {3, 3, S::OperationP30}, {3, 14, S::OperationP30}, {3, 4, S::OperationP40},
        {3, 15, S::OperationP40}, {3, 5, S::OperationP50}, {3, 16, S::OperationP50},
        {3, 6, S::OperationP70}, {3, 17, S::OperationP70}, {3, 7, S::OperationP80},
        {3, 18, S::OperationP80}, {3, 8, S::OperationP90}, {3, 19, S::OperationP90},
        {3, 9, S::OperationP100}, {3, 20, S::OperationP100}, {3, 10, S::Undefined},
        {3, 21, S::OperationBlowdown}, {3, 23, S::OperationBlowdown},
        {3, 22, S::OperationBlowdownFlame}, {3, 29, S::OperationStandBy}, {3, 39, S::Undefined},
        {3, 40, S::OperationPumping}, {3, 44, S::OperationPumping},
        {3, 49, S::OperationPumping}, {3, 50, S::Undefined},
        {4, 0, S::Blowdown}, {4, 1, S::BlowdownFault}, {4, 2, S::BlowdownFault},
        {4, 3, S::IgnitionInitial}, {4, 4, S::Undefined},
        {5, 0, S::TestMode}, {5, 1, S::Undefined},
        {-1, 1, S::Undefined},
        {6, 0, S::Undefined},
    });
    // clang-format on
}

// Stage 3 has no power scale: mode 0 gives OperationP100, and modes 1 to 3 give blowdown and
// standby states. Stage 1 gives Undefined for every probed mode. In stage 2, modes 0 and 1 both
// give IgnitionSpark.
TEST(StatusExtractorTable, Of8And9Air) {
    // clang-format off
    ExpectTable("Ventar 8", {
        {0, 0, S::Undefined}, {0, 1, S::StandBy}, {0, 3, S::IgnitionInitial},
        {0, 4, S::OperationPumpingFuel},
        {1, 0, S::Undefined}, {1, 1, S::Undefined},
        {2, 0, S::IgnitionSpark}, {2, 1, S::IgnitionSpark}, {2, 2, S::Ignition1},
        {2, 3, S::Ignition2}, {2, 4, S::IgnitionChamber}, {2, 5, S::IgnitionFlame},
        {2, 6, S::IgnitionInitial}, {2, 7, S::IgnitionInter}, {2, 8, S::Undefined},
        {3, 0, S::OperationP100}, {3, 1, S::OperationBlowdown}, {3, 2, S::OperationStandBy},
        {3, 3, S::OperationBlowdownFlame}, {3, 4, S::Undefined},
        {3, 11, S::OperationBlowdownFault}, {3, 35, S::OperationPumping}, {3, 40, S::Undefined},
        {4, 0, S::Blowdown}, {4, 1, S::BlowdownFlame}, {4, 2, S::BlowdownFault},
        {4, 3, S::BlowdownNoPump}, {4, 4, S::Undefined},
        {5, 0, S::TestMode}, {5, 1, S::Undefined},
        {-1, 1, S::Undefined},
        {6, 0, S::Undefined},
    });
    // clang-format on
}

// What the user reads for the states the main page derives, with the power it passes.
TEST(StatusExtractorWithText, ReadsAsTheUserSeesIt) {
    // The expected texts are compared as UTF-8 std::string, which matches the toStdString call
    // below.
    const struct {
        const char* Name;
        std::int32_t Stage;
        std::int32_t Mode;
        const char* Text;
    } cases[] = {
        {"30QZ", 3, 26, "Работа на мощности 50%"},
        {"30QZ", 3, 24, "Неизвестный режим работы"},
        {"35QZ", 1, 2, "Ожидание снижения температуры"},
        {"35QZ", 0, 5, "Сохранение данных о пуске после завершения работы"},
        {"Ventar 2R", 3, 0, "Неизвестный режим работы"},
        {"Ventar 4R", 4, 3, "Продувка при запуске"},
        {"Неизвестно", 0, 1, "Неизвестный режим работы"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "\"" << c.Name << "\" stage " << c.Stage << " mode " << c.Mode);
        // With NoPower, the power-driven stage 3 mode 0 cannot be resolved, so that row reads as
        // the unknown-mode text, the same text a name of no family gets.
        EXPECT_EQ(StatusToText(TProtocol3StatusExtractor::Extract(QString::fromUtf8(c.Name),
                                                                  c.Stage, c.Mode, NoPower))
                      .toStdString(),
                  c.Text);
    }
}
