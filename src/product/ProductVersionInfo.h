#pragma once

#include <QString>
#include <QStringList>

// What a firmware version says about the product; a caller keeps its own copy.
struct TProductInfo {
    QString Name;
    QString ProductType;
    QString MCU;
    QString protocol;
    // The live display inverts HeaterEconomyState_F and HeaterEngineStarted_F.
    bool errorPacket_1{false};
    // The live display takes the heating element's state from ElementEnableF.
    bool errorPacket_2{false};
};

// Names the product from its main firmware version. Stateless.
class TProductVersion {
public:
    TProductVersion() = delete;

    // The record of the first table row whose range holds AVersion ("22.1.4.9"); the unknown
    // record ("Неизвестно", both flags false) when no row does.
    static TProductInfo GetProductInfo(const QString& AVersion);
    // The names of the products the table knows, each once, in the table's order.
    static QStringList KnownNames();

private:
    // Compares the first four dot-separated parts; a part that is "xx" in both patterns is
    // not compared. A version of fewer than four parts is in no range.
    static bool IsVersionInRange(const QString& AVersion, const QString& ALow,
                                 const QString& AHigh);
    // True when B is the wildcard "xx", or when both are decimal numbers and A >= B.
    static bool IsPartAtLeast(const QString& A, const QString& B);
};
