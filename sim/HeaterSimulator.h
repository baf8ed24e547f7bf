#pragma once

#include "HeaterModel.h"
#include "PseudoTerminal.h"

#include <QList>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <random>

// What the virtual heater is and how its line behaves.
struct THeaterSimOptions {
    QString PortLink = QStringLiteral("/tmp/ovrix-heater");
    QString Product = QStringLiteral("30qz");
    TBytes Version; // empty: the product's own
    // Core and cyclogram firmware versions (4 bytes each); empty: the heater has none. A heater
    // with them answers the version request with them once it streams, with its main version
    // before.
    TBytes CoreVersion;
    TBytes CyclogramVersion;
    int Assembly = 115;
    int Id = 1234567;
    QList<int> Rates;          // baud rates it answers at; empty: any
    bool Echo = false;         // every request comes back first, as on a single-wire adapter
    bool Chunked = false;      // answers leave in random small pieces
    double NoiseRate = 0.0;    // share of answers preceded by line noise
    double CorruptRate = 0.0;  // share of answers with one byte damaged
    int FaultCode = 0;         // fault the heater raises at once (0: none)
    THeaterFailures Failures;  // how it fails its tests
    bool Silent = false;       // never answers
    int PacketPeriodMs = 1000; // one simulated second
    int DropAfterMs = -1;      // pull the port this long after start (-1: never)
    int DropForMs = 3000;      // and offer it again after this long
    std::uint32_t Seed = 1;
};

// A parameter packet as the heater sent it.
struct TSentPacket {
    int WorkOperationTime = 0;
    bool Corrupted = false;
};

// The virtual heater: a heater model behind a Protocol 3 responder on a pseudo-terminal.
// It answers the program's requests, streams one parameter packet per simulated second while
// asked to, and can misbehave as real lines do (echo, split answers, noise, damage, silence,
// a pulled port). Runs on the event loop of the thread that creates it.
class THeaterSimulator {
public:
    explicit THeaterSimulator(THeaterSimOptions AOptions);
    ~THeaterSimulator();

    THeaterSimulator(const THeaterSimulator&) = delete;
    THeaterSimulator& operator=(const THeaterSimulator&) = delete;

    // Offers the port and starts the heater's clock. Returns false with a reason on failure.
    bool Start(QString* AError = nullptr);

    QString PortPath() const { return FTerminal.LinkPath(); }
    QString SlavePath() const { return FTerminal.SlavePath(); }
    int LineRate() const { return FTerminal.LineRate(); }
    const THeaterSimOptions& Options() const { return FOptions; }
    const THeaterModel& Model() const { return FModel; }
    const TBytes& Version() const { return FVersion; }
    bool Streaming() const { return FStreaming; }

    void SetSilent(bool ASilent) { FOptions.Silent = ASilent; }
    void SetRates(const QList<int>& ARates) { FOptions.Rates = ARates; }
    // Closes the pseudo-terminal, as when the adapter is pulled out, and offers the port again
    // under the same path after AForMs. The heater itself keeps running and streaming.
    void DropPort(int AForMs);
    // The heater restarts as after a power cut: its counters from zero, its stream off until
    // asked again; the port stays open.
    void RestartHeater();
    // The heater raises AFaultCode at its next second: it blows down and stays locked.
    void RaiseFault(int AFaultCode) { FModel.RaiseFault(AFaultCode); }

    // Every complete request frame received, whatever the line rate.
    const std::vector<TBytes>& Requests() const { return FRequests; }
    // Every parameter packet sent, in order.
    const std::vector<TSentPacket>& SentPackets() const { return FSentPackets; }

    // Called for every complete request frame, with the line rate it arrived at.
    std::function<void(const TBytes& ARequest, int ARate)> OnRequest;

private:
    void Received(const TBytes& AData);
    void HandleRequest(const TBytes& AFrame);
    void Answer(std::uint16_t ACommand, const TBytes& AData, bool AParameterPacket = false);
    void SendPacket();
    void Tick();
    void Emit(TBytes AData);
    void Flush();
    bool AnswersAtLineRate() const;
    bool Chance(double ARate);

    THeaterSimOptions FOptions;
    TSimProduct FProduct;
    TBytes FVersion;
    THeaterModel FModel;
    TPseudoTerminal FTerminal;
    std::mt19937 FRandom;
    QTimer FClock;
    QTimer FWriter;
    QTimer FReoffer;
    TBytes FInput;
    std::deque<TBytes> FOutgoing;
    bool FStreaming = false;
    std::vector<TBytes> FRequests;
    std::vector<TSentPacket> FSentPackets;
};
