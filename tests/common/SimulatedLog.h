#pragma once

#include "HeaterModel.h"
#include "LogReader.h"
#include "ProductVersionInfo.h"
#include "Protocol3.Packet.h"
#include "SessionRecord.h"
#include "Utilities.h"

#include <QByteArray>
#include <QStringList>

// A device log as the program saves it, of the virtual 30QZ heater at one row a second: stand-by,
// started at AStartAt, stopped at AStopAt, rows until ASeconds. Made here, not by a recording, so
// that a test knows exactly what the heater did.
inline QByteArray SimulatedLog(int ASeconds, int AStartAt, int AStopAt,
                               const THeaterFailures& AFailures = {}) {
    const TSimProduct& product = *THeaterModel::FindProduct(QStringLiteral("30qz"));
    const QString version = TUtils::BytesToString(product.Version, QStringLiteral("."));
    const TProductInfo info = TProductVersion::GetProductInfo(version);
    THeaterModel model(product);
    model.SetFailures(AFailures);
    QStringList lines{QStringLiteral("Ovrix Монитор"), QString(),
                      QStringLiteral("Name: ") + info.Name,
                      QStringLiteral("SerialNumber: 115.1234567"),
                      TLogReader::DeviceHeader().join(u';')};
    for (int second = 0; second < ASeconds; ++second) {
        if (second == AStartAt)
            model.StartHeater();
        if (second == AStopAt)
            model.StopHeater();
        model.Step();
        TParams params{};
        TProtocol3PacketExtractor::ExtractLiquidProducts(params, model.Payload(), info.Name,
                                                         version, {}, {});
        const TDeviceLogRecord record = SessionRecord::Record(
            info.Name, params, SessionRecord::DeriveStates(params, info));
        QStringList values;
        for (const QVariant& value : record.LogValues())
            values << value.toString();
        lines << values.join(u';');
    }
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}
