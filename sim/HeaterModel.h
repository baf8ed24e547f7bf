#pragma once

#include "Bytes.h"

#include <QString>
#include <QStringList>

#include <optional>

#include <random>

// The payload layout a simulated product sends in its parameter packets.
enum class TSimLayout { L4, L5, V4 };

// A product the virtual heater can be: the name the program will call it, the firmware version
// it reports and the layout of its parameter packets.
struct TSimProduct {
    QString Key;
    QString Description;
    TBytes Version;
    TSimLayout Layout = TSimLayout::L4;
};

// Ways the virtual heater fails its tests on request, each as a real one would show it.
struct THeaterFailures {
    // Every step of the start-up lasts four times as long.
    bool SlowIgnition = false;
    // The fuel never lights: the start-up ends in fault 13 (ignition failed).
    bool NoFlame = false;
    // The flame goes out after 10 s of operation: the flame sensor cools, then fault 8.
    bool FlameOut = false;
    // The overheat sensor runs away from the coolant in operation, 2 °C a second.
    bool Overheat = false;
    // The supply sags to about 20.5 V.
    bool LowVoltage = false;
    // The fan turns a quarter slower than its set point in operation.
    bool FanOutOfTolerance = false;
    // A fault code raised after 10 s of operation (0: none).
    int FaultInOperation = 0;

    // "slow-ignition,low-voltage" as the command line names them; none for a wrong name.
    static std::optional<THeaterFailures> Parse(const QString& AText);
    static QStringList Names();
};

// Behaviour of a fuel-fired heater, one step per simulated second: stand-by, start-up through
// the ignition stages, operation at power levels steered by the coolant temperature, blow-down
// and back to stand-by. Produces the parameter-packet payload of its product.
class THeaterModel {
public:
    explicit THeaterModel(const TSimProduct& AProduct, std::uint32_t ASeed = 1);

    static const std::vector<TSimProduct>& Products();
    static const TSimProduct* FindProduct(const QString& AKey);

    void Step();
    void StartHeater();
    void StopHeater();
    void StartWaterPump();
    void RemoveLock();
    // A fault code the heater raises: it blows down and stays locked until the lock is removed.
    void RaiseFault(int ACode);
    void SetFailures(const THeaterFailures& AFailures) { FFailures = AFailures; }

    TBytes Payload() const;

    int Stage() const { return FStage; }
    int Mode() const { return FMode; }
    int WorkOperationTime() const { return FWorkTime; }
    double CoolantTemperature() const { return FCoolant; }
    double Voltage() const { return FVoltage; }
    int ErrorCode() const { return FErrorCode; }
    bool PumpOn() const { return FPumpOn; }
    bool FlameOn() const { return FFlame; }
    int FanSpeed() const { return FFanSpeed; }
    int FanSpeedSetPoint() const { return FFanSetPoint; }
    int PowerPercent() const { return FPowerPercent; }

private:
    enum class TPhase { StandBy, Starting, Running, WaitingHot, Blowdown, Locked };

    void Enter(TPhase APhase, int AStage, int AMode);
    void SetMode(int AStage, int AMode);
    void StepStarting();
    void StepRunning();
    void UpdatePhysics();
    int OperationMode(int APowerPercent) const;
    void PutHeader(TBytes& AData) const;
    void PutLiquidCommon(TBytes& AData) const;

    TSimProduct FProduct;
    std::mt19937 FRandom;

    TPhase FPhase = TPhase::StandBy;
    int FStartStep = 0;
    int FPhaseTime = 0;
    int FStage = 0;
    int FMode = 1;
    int FWorkTime = 0;
    int FStageTime = 0;
    int FModeTime = 0;
    int FTotalTime = 36000;
    int FPowerPercent = 0;
    double FCoolant = 18.0;
    double FFlameTemperature = 18.0;
    double FVoltage = 24.2;
    int FFanSetPoint = 0;
    int FFanSpeed = 0;
    bool FFlame = false;
    bool FPumpOn = false;
    bool FPumpRequested = false;
    bool FFuelValve = false;
    int FSpark = 0;
    int FErrorCode = 0;
    int FPendingFault = 0;
    THeaterFailures FFailures;
    // Seconds of operation since the last start-up.
    int FRunningTime = 0;
    double FOverheatExtra = 0;
};
