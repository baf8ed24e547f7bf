/*
 * Maps the stage, mode and power a device reports to one TStatus, first choosing a family table
 * from the product name. Extract lowercases the name, tests family fragments in a fixed order and
 * passes stage and mode to one of MapT1 to MapT4. For air heaters it calls MapAirHeater, which
 * picks MapT5, MapT6 or MapT7 by the model fragment. Every table is a nested switch, stage first
 * and then mode, and any pair not listed falls out of the switch to Undefined. Only the 2R/2N
 * table reads power, through PowerStepT5. Nothing is kept between calls.
 */
#include "Protocol3.Status.h"

#include <QStringView>

#include <initializer_list>

namespace {

using S = TStatus;

// A substring test that is true on the first fragment found; an empty list gives false. The match
// is case-sensitive, so Extract lowercases the name before any call.
bool ContainsAny(const QString& AText, std::initializer_list<QStringView> AFragments) {
    for (const QStringView fragment : AFragments)
        if (AText.contains(fragment))
            return true;
    return false;
}

// Inclusive at both ends: InRange(40, 40, 49) and InRange(49, 40, 49) are true, and 50 is not.
bool InRange(std::int32_t AValue, std::int32_t ALow, std::int32_t AHigh) {
    return AValue >= ALow && AValue <= AHigh;
}

// The mapping tables read best one case per line.
// clang-format off

// 14KX-10.
TStatus MapT1(std::int32_t AStage, std::int32_t AMode) {
    // Stages 0 and 1 ignore the mode. Stages 2 to 5 need a listed mode, so stage 2 with mode 6
    // breaks out to Undefined.
    switch (AStage) {
    case 0:
        return S::StandBy;
    case 1:
        return S::OperationStandBy;
    case 2:
        switch (AMode) {
        case 0: return S::IgnitionInitial;
        case 1: return S::Ignition1;
        case 2: return S::IgnitionInter;
        case 3: return S::Ignition2;
        case 4: return S::IgnitionChamber;
        case 5: return S::IgnitionFlame;
        }
        break;
    case 3:
        // Modes 0 to 10 are power in tens of percent, so mode 7 is 70 %. Modes 21, 22, 29 and 30
        // are the substates that are not power steps.
        switch (AMode) {
        case 0: return S::OperationP0;
        case 1: return S::OperationP10;
        case 2: return S::OperationP20;
        case 3: return S::OperationP30;
        case 4: return S::OperationP40;
        case 5: return S::OperationP50;
        case 6: return S::OperationP60;
        case 7: return S::OperationP70;
        case 8: return S::OperationP80;
        case 9: return S::OperationP90;
        case 10: return S::OperationP100;
        case 21: return S::Blowdown;
        case 22: return S::BlowdownFlame;
        case 29: return S::OperationStandBy;
        case 30: return S::OperationPumping;
        }
        break;
    case 4:
        switch (AMode) {
        case 0: return S::Blowdown;
        case 3: return S::BlowdownFault;
        case 4: return S::BlowdownNoPump;
        }
        break;
    case 5:
        if (AMode == 0)
            return S::TestMode;
        break;
    }
    return S::Undefined;
}

// Kivor, and RIVO with 5, 6 or 10 in the name.
TStatus MapT2(std::int32_t AStage, std::int32_t AMode) {
    // Unlike 14KX-10, stage 0 depends on the mode: mode 1 is standby, mode 2 is the start of
    // ignition, and mode 0 gives Undefined.
    switch (AStage) {
    case 0:
        switch (AMode) {
        case 1: return S::StandBy;
        case 2: return S::IgnitionInitial;
        }
        break;
    case 1:
        return S::OperationStandBy;
    case 2:
        switch (AMode) {
        case 0: return S::IgnitionInitial;
        case 1: return S::IgnitionSpark;
        case 3: return S::Ignition1;
        case 4: return S::Ignition2;
        case 5: return S::IgnitionFlame;
        case 6: return S::IgnitionChamber;
        case 7: return S::IgnitionInter;
        }
        break;
    case 3:
        // There are only three power levels, and they are not in order: mode 0 is 0 %, mode 1 is
        // 100 % and mode 8 is 50 %. Mode 5 gives StandBy, not OperationStandBy.
        switch (AMode) {
        case 0: return S::OperationP0;
        case 1: return S::OperationP100;
        case 4: return S::OperationBlowdown;
        case 5: return S::StandBy;
        case 6: return S::OperationBlowdownNoPump;
        case 7: return S::OperationPumping;
        case 8: return S::OperationP50;
        }
        break;
    case 4:
        switch (AMode) {
        // Modes 0 and 2 both mean a plain blowdown.
        case 0: return S::Blowdown;
        case 1: return S::BlowdownFault;
        case 2: return S::Blowdown;
        case 3: return S::BlowdownNoPump;
        }
        break;
    case 5:
        if (AMode == 0)
            return S::TestMode;
        break;
    }
    return S::Undefined;
}

// 14KX-mini and RIVO-14. This family has no test mode.
TStatus MapT3(std::int32_t AStage, std::int32_t AMode) {
    // Stages 0 to 2 and 4 read the same as in MapT2, and only stage 3 numbers its modes
    // differently. With no stage 5 case, a test-mode report gives Undefined.
    switch (AStage) {
    case 0:
        switch (AMode) {
        case 1: return S::StandBy;
        case 2: return S::IgnitionInitial;
        }
        break;
    case 1:
        return S::OperationStandBy;
    case 2:
        switch (AMode) {
        case 0: return S::IgnitionInitial;
        case 1: return S::IgnitionSpark;
        case 3: return S::Ignition1;
        case 4: return S::Ignition2;
        case 5: return S::IgnitionFlame;
        case 6: return S::IgnitionChamber;
        case 7: return S::IgnitionInter;
        }
        break;
    case 3:
        // The power levels sit at modes 10, 13 and 16 for 0, 50 and 100 %. Mode 31 gives
        // BlowdownNoPump without the Operation prefix, unlike mode 30.
        switch (AMode) {
        case 10: return S::OperationP0;
        case 13: return S::OperationP50;
        case 16: return S::OperationP100;
        case 30: return S::OperationBlowdown;
        case 31: return S::BlowdownNoPump;
        case 33: return S::OperationBlowdownFlame;
        case 40: return S::OperationStandBy;
        case 41: return S::OperationPumping;
        }
        break;
    case 4:
        switch (AMode) {
        case 0: return S::Blowdown;
        case 1: return S::BlowdownFault;
        case 2: return S::Blowdown;
        case 3: return S::BlowdownNoPump;
        }
        break;
    }
    return S::Undefined;
}

// The 30QZ and 35QZ injection liquid heaters (also written 30КХ and 35КХ). Several mode numbers
// of one stage can mean the same state.
TStatus MapT4(std::int32_t AStage, std::int32_t AMode) {
    switch (AStage) {
    case 0:
        switch (AMode) {
        case 1: return S::StandBy;
        case 3: return S::IgnitionInitial;
        case 5: return S::SaveData;
        }
        break;
    case 1:
        // Stage 1 here is a start-up sequence of modes 0 to 4, not the single OperationStandBy of
        // the other liquid families.
        switch (AMode) {
        case 0: return S::InitialDiagnostic;
        case 1: return S::FanStarting;
        case 2: return S::WaitingForTempDecrease;
        case 3: return S::BlowingOnStart;
        case 4: return S::OperationStandBy;
        }
        break;
    case 2:
        switch (AMode) {
        case 0: return S::IgnitionSpark;
        case 1: case 8: return S::Ignition1;
        case 2: case 10: return S::IgnitionInter;
        case 3: case 9: return S::Ignition2;
        case 4: return S::IgnitionChamber;
        case 5: return S::IgnitionFlame;
        case 6: return S::OperationBlowdown;
        case 7: return S::PreparationIgnition;
        }
        break;
    case 3:
        // Power steps come in up to three series: 0 to 10, then 11 to 20 with 25 to 27 as extra 0,
        // 50 and 100 %, then 50 to 59. The last series ends with 59 as 100 %, so 90 % has only
        // modes 9 and 19.
        switch (AMode) {
        case 0: case 25: case 50: return S::OperationP0;
        case 1: case 11: case 51: return S::OperationP10;
        case 2: case 12: case 52: return S::OperationP20;
        case 3: case 13: case 53: return S::OperationP30;
        case 4: case 14: case 54: return S::OperationP40;
        case 5: case 15: case 26: case 55: return S::OperationP50;
        case 6: case 16: case 56: return S::OperationP60;
        case 7: case 17: case 57: return S::OperationP70;
        case 8: case 18: case 58: return S::OperationP80;
        case 9: case 19: return S::OperationP90;
        case 10: case 20: case 27: case 59: return S::OperationP100;
        case 21: case 22: case 23: case 28: return S::OperationBlowdown;
        case 29: return S::OperationStandBy;
        case 30: case 35: return S::OperationPumping;
        }
        // Reached only when the switch had no case. Modes 40 to 49 all mean pumping, while 24, 31
        // to 34, 36 to 39 and anything above 59 stay Undefined.
        if (InRange(AMode, 40, 49))
            return S::OperationPumping;
        break;
    case 4:
        switch (AMode) {
        case 0: return S::Blowdown;
        case 1: case 2: case 3: return S::BlowdownFault;
        case 4: case 5: return S::BlowdownNoPump;
        }
        break;
    case 5:
        if (AMode == 0)
            return S::TestMode;
        break;
    }
    return S::Undefined;
}

// Stage 3, mode 0 of the 2R/2N air heaters names the output by the power step. There is no
// 60 % step: step 6 is already 70 %.
TStatus PowerStepT5(std::int32_t APower) {
    // Steps 0 to 5 give step × 10 %, and steps 6 to 9 give (step + 1) × 10 %: power 6 gives P70
    // and power 9 gives P100. Any other value is Undefined.
    switch (APower) {
    case 0: return S::OperationP0;
    case 1: return S::OperationP10;
    case 2: return S::OperationP20;
    case 3: return S::OperationP30;
    case 4: return S::OperationP40;
    case 5: return S::OperationP50;
    case 6: return S::OperationP70;
    case 7: return S::OperationP80;
    case 8: return S::OperationP90;
    case 9: return S::OperationP100;
    }
    return S::Undefined;
}

// Air heaters 2R/2N.
TStatus MapT5(std::int32_t AStage, std::int32_t AMode, std::int32_t APower) {
    switch (AStage) {
    case 0:
        switch (AMode) {
        case 1: return S::StandBy;
        case 2: return S::IgnitionInitial;
        case 4: return S::OperationPumpingFuel;
        }
        break;
    case 1:
        // Stage 1 counts as the start of ignition here whatever the mode, where the liquid
        // families report OperationStandBy.
        return S::IgnitionInitial;
    case 2:
        switch (AMode) {
        case 0: return S::IgnitionSpark;
        case 2: return S::Ignition1;
        case 3: return S::Ignition2;
        case 4: return S::IgnitionChamber;
        case 5: return S::IgnitionFlame;
        case 6: return S::IgnitionInter;
        }
        break;
    case 3:
        switch (AMode) {
        // The only place a table reads power; mode 0 with power 10 gives Undefined.
        case 0: return PowerStepT5(APower);
        case 4: return S::OperationBlowdown;
        case 5: return S::OperationStandBy;
        case 12: return S::OperationBlowdownFlame;
        case 35: return S::OperationPumping;
        }
        break;
    case 4:
        switch (AMode) {
        case 0: return S::Blowdown;
        case 2: case 3: return S::BlowdownFault;
        }
        break;
    case 5:
        if (AMode == 0)
            return S::TestMode;
        break;
    }
    return S::Undefined;
}

// Air heaters 4R/44N. As with 2R/2N there is no 60 % step: modes 6 and 17 are already 70 %.
TStatus MapT6(std::int32_t AStage, std::int32_t AMode) {
    switch (AStage) {
    case 0:
        switch (AMode) {
        case 1: return S::StandBy;
        case 3: return S::IgnitionInitial;
        case 4: return S::OperationPumpingFuel;
        }
        break;
    case 1:
        return S::IgnitionInitial;
    case 2:
        switch (AMode) {
        case 0: return S::IgnitionSpark;
        case 1: return S::Ignition1;
        case 2: return S::IgnitionInter;
        case 3: return S::Ignition2;
        case 4: return S::IgnitionChamber;
        case 5: return S::IgnitionFlame;
        }
        break;
    case 3:
        // There are two parallel power series: mode n and mode n + 11 are the same step, so 3 and
        // 14 are both 30 %. Mode 10 sits between them and gives Undefined.
        switch (AMode) {
        case 0: case 11: return S::OperationP0;
        case 1: case 12: return S::OperationP10;
        case 2: case 13: return S::OperationP20;
        case 3: case 14: return S::OperationP30;
        case 4: case 15: return S::OperationP40;
        case 5: case 16: return S::OperationP50;
        case 6: case 17: return S::OperationP70;
        case 7: case 18: return S::OperationP80;
        case 8: case 19: return S::OperationP90;
        case 9: case 20: return S::OperationP100;
        case 21: case 23: return S::OperationBlowdown;
        case 22: return S::OperationBlowdownFlame;
        case 29: return S::OperationStandBy;
        }
        // Checked only after the switch found no case; every mode from 40 to 49 means pumping.
        if (InRange(AMode, 40, 49))
            return S::OperationPumping;
        break;
    case 4:
        switch (AMode) {
        case 0: return S::Blowdown;
        case 1: case 2: return S::BlowdownFault;
        // Unlike every other family, stage 4, mode 3 is the start-up purge here.
        case 3: return S::IgnitionInitial;
        }
        break;
    case 5:
        if (AMode == 0)
            return S::TestMode;
        break;
    }
    return S::Undefined;
}

// Air heaters with 8 or 9 in the model. Stage 1 means nothing to them.
TStatus MapT7(std::int32_t AStage, std::int32_t AMode) {
    switch (AStage) {
    case 0:
        switch (AMode) {
        case 1: return S::StandBy;
        case 3: return S::IgnitionInitial;
        case 4: return S::OperationPumpingFuel;
        }
        break;
    case 2:
        switch (AMode) {
        // Modes 0 and 1 both mean the spark phase, and mode 6 falls back to the initial ignition
        // state.
        case 0: case 1: return S::IgnitionSpark;
        case 2: return S::Ignition1;
        case 3: return S::Ignition2;
        case 4: return S::IgnitionChamber;
        case 5: return S::IgnitionFlame;
        case 6: return S::IgnitionInitial;
        case 7: return S::IgnitionInter;
        }
        break;
    case 3:
        // There is a single power level: stage 3 with mode 0 is 100 %, and the other modes are
        // run-time substates.
        switch (AMode) {
        case 0: return S::OperationP100;
        case 1: return S::OperationBlowdown;
        case 2: return S::OperationStandBy;
        case 3: return S::OperationBlowdownFlame;
        case 11: return S::OperationBlowdownFault;
        case 35: return S::OperationPumping;
        }
        break;
    case 4:
        switch (AMode) {
        case 0: return S::Blowdown;
        case 1: return S::BlowdownFlame;
        case 2: return S::BlowdownFault;
        case 3: return S::BlowdownNoPump;
        }
        break;
    case 5:
        if (AMode == 0)
            return S::TestMode;
        break;
    }
    return S::Undefined;
}

// clang-format on

// The air-heater families, told apart by the model in the name.
TStatus MapAirHeater(const QString& AName, std::int32_t AStage, std::int32_t AMode,
                     std::int32_t APower) {
    // The families are tried in this order, so a name that holds both a 2R/2N fragment and an 8 or
    // 9 uses MapT5. The name arrives already lowercased from Extract.
    if (ContainsAny(AName, {u"2r", u"2г", u"2n", u"2п"}))
        return MapT5(AStage, AMode, APower);
    if (ContainsAny(AName, {u"4r", u"4г", u"44r", u"44г", u"44n", u"44п"}))
        return MapT6(AStage, AMode);
    // Any 8 or 9 digit anywhere in the name selects MapT7.
    if (ContainsAny(AName, {u"8", u"9"}))
        return MapT7(AStage, AMode);
    // An air-heater name with none of these model fragments, such as a bare "ventar", maps to no
    // state.
    return S::Undefined;
}

} // namespace

// The fragments are tried in a fixed order and the first family that matches wins, so a
// "RIVO-14 5" is a RIVO-5-style heater, not a RIVO-14.
TStatus TProtocol3StatusExtractor::Extract(const QString& AProductName, std::int32_t AStage,
                                           std::int32_t AMode, std::int32_t APower) {
    // Lowercased once, because every fragment test is case-sensitive and the fragments are written
    // in lowercase.
    const QString name = AProductName.toLower();
    if (ContainsAny(name, {u"14kx-10", u"14кх-10"}))
        return MapT1(AStage, AMode);
    // A RIVO counts as this family only with a 5, 6 or 10 somewhere in its name. A "rivo-14" has
    // none of these and goes on to the MapT3 test.
    const bool rivoWithSize = name.contains(u"rivo") && ContainsAny(name, {u"5", u"6", u"10"});
    if (name.contains(u"kivor") || rivoWithSize)
        return MapT2(AStage, AMode);
    if (ContainsAny(name, {u"14кх-mini", u"14kx-mini", u"rivo-14"}))
        return MapT3(AStage, AMode);
    if (ContainsAny(name, {u"30qz", u"35qz", u"30кх", u"35кх"}))
        return MapT4(AStage, AMode);
    // Fewer air-heater fragments than the decoder knows: a Стражец, Калена, Tork or Бродец
    // maps to no state. "ов" and "ob" also match inside longer words.
    if (ContainsAny(name, {u"ventar", u"вентар", u"air", u"ов", u"ob"}))
        return MapAirHeater(name, AStage, AMode, APower);
    return S::Undefined;
}
