// The virtual heater as a program: offers a serial port that Ovrix Monitor can open.
#include "HeaterSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "QuitOnSignal.h"

#include <memory>
#include <vector>

namespace {

TBytes ParseVersion(const QString& AText, bool* AOk) {
    TBytes version;
    *AOk = true;
    for (const QString& part : AText.split(u'.')) {
        bool ok = false;
        const uint number = part.toUInt(&ok);
        if (!ok || number > 255) {
            *AOk = false;
            return {};
        }
        version.push_back(static_cast<std::uint8_t>(number));
    }
    return version;
}

QString ProductList() {
    QString list;
    for (const TSimProduct& product : THeaterModel::Products())
        list += QStringLiteral("\n  %1  %2").arg(product.Key, -10).arg(product.Description);
    return list;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("heater-sim"));
    // Ending by Ctrl-C or kill still removes the port's link.
    if (!QuitOnSignals(&app))
        return 1;

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Virtual heater: answers Ovrix Monitor on a pseudo-terminal that stands in "
                       "for a COM port.\nProducts:") +
        ProductList());
    parser.addHelpOption();
    const THeaterSimOptions defaults;
    const QCommandLineOption port(
        {"p", "port"},
        "Path of the port to offer (a symbolic link to the pseudo-terminal). Repeat it for a bench "
        "of heaters: each further one gets the next ID.",
        "path", defaults.PortLink);
    const QCommandLineOption product("product", "Product to be (see the list above).", "key",
                                     defaults.Product);
    const QCommandLineOption version("firmware",
                                     "Main firmware version to report, e.g. 22.3.5.7.255.14.11.26 "
                                     "(default: the product's).",
                                     "version");
    const QCommandLineOption assembly("assembly", "Assembly number of the serial number.", "number",
                                      QString::number(defaults.Assembly));
    const QCommandLineOption id("id", "ID part of the serial number.", "number",
                                QString::number(defaults.Id));
    const QCommandLineOption rates("rates",
                                   "Baud rates to answer at, comma-separated, e.g. 9800 "
                                   "(default: any).",
                                   "list");
    const QCommandLineOption echo("echo",
                                  "Send every request back first, as a single-wire adapter does.");
    const QCommandLineOption chunks("chunks", "Split answers into random small pieces.");
    const QCommandLineOption noise("noise", "Share of answers preceded by line noise, 0 to 1.",
                                   "rate", "0");
    const QCommandLineOption corrupt("corrupt", "Share of answers with a damaged byte, 0 to 1.",
                                     "rate", "0");
    const QCommandLineOption fault("fault",
                                   "Fault code to raise; the heater locks out until the lock "
                                   "is removed.",
                                   "code", "0");
    const QCommandLineOption silent("silent", "Never answer.");
    const QCommandLineOption dropAfter("drop-after", "Pull the port this many seconds after start.",
                                       "seconds");
    const QCommandLineOption dropFor("drop-for", "Offer the port again after this many seconds.",
                                     "seconds", "3");
    const QCommandLineOption period("period", "Length of one simulated second in milliseconds.",
                                    "ms", QString::number(defaults.PacketPeriodMs));
    const QCommandLineOption seed("seed", "Seed of the random noise.", "number", "1");
    parser.addOptions({port, product, version, assembly, id, rates, echo, chunks, noise, corrupt,
                       fault, silent, dropAfter, dropFor, period, seed});
    parser.process(app);

    QTextStream err(stderr);
    THeaterSimOptions options;
    options.Product = parser.value(product);
    if (!THeaterModel::FindProduct(options.Product)) {
        err << "Unknown product " << options.Product << Qt::endl;
        return 2;
    }
    bool ok = true;
    if (parser.isSet(version)) {
        options.Version = ParseVersion(parser.value(version), &ok);
        if (!ok) {
            err << "A firmware version is numbers from 0 to 255 joined by dots" << Qt::endl;
            return 2;
        }
    }
    options.Assembly = parser.value(assembly).toInt();
    options.Id = parser.value(id).toInt();
    if (parser.isSet(rates))
        for (const QString& rate : parser.value(rates).split(u',', Qt::SkipEmptyParts))
            options.Rates << rate.trimmed().toInt();
    options.Echo = parser.isSet(echo);
    options.Chunked = parser.isSet(chunks);
    options.NoiseRate = parser.value(noise).toDouble();
    options.CorruptRate = parser.value(corrupt).toDouble();
    options.FaultCode = parser.value(fault).toInt();
    options.Silent = parser.isSet(silent);
    if (parser.isSet(dropAfter))
        options.DropAfterMs = static_cast<int>(parser.value(dropAfter).toDouble() * 1000);
    options.DropForMs = static_cast<int>(parser.value(dropFor).toDouble() * 1000);
    options.PacketPeriodMs = std::max(1, parser.value(period).toInt());
    options.Seed = parser.value(seed).toUInt();

    std::vector<std::unique_ptr<THeaterSimulator>> heaters;
    const QStringList links = parser.values(port);
    for (int index = 0; index < links.size(); ++index) {
        THeaterSimOptions own = options;
        own.PortLink = links[index];
        own.Id = options.Id + index;
        own.Seed = options.Seed + static_cast<std::uint32_t>(index);
        auto& heater = heaters.emplace_back(std::make_unique<THeaterSimulator>(own));
        QString error;
        if (!heater->Start(&error)) {
            err << error << Qt::endl;
            return 1;
        }
        QTextStream(stdout) << "Virtual heater " << own.Product << " (serial number "
                            << own.Assembly << "." << own.Id << ") on " << heater->PortPath()
                            << " (" << heater->SlavePath() << ")" << Qt::endl;
    }
    return app.exec();
}
