// The virtual heater as a program: offers a serial port that Ovrix Monitor can open.
#include "CommandLine.h"
#include "HeaterSimulator.h"
#include "Platform.h"

#include <QCoreApplication>
#include <QTextStream>

#include <memory>
#include <vector>

namespace {

// Splits on dots into bytes, so "22.3.5" gives {22, 3, 5}. Any part that is not a number from 0 to
// 255 clears *AOk and returns an empty result; this includes the empty parts in "" and "1..2". The
// number of parts is not limited.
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

QStringList ProductKeys() {
    QStringList keys;
    for (const TSimProduct& product : THeaterModel::Products())
        keys << product.Key;
    return keys;
}

} // namespace

int main(int argc, char* argv[]) {
    // The default-constructed options supply both the defaults shown in the help and the fallbacks
    // for options that are not given.
    const THeaterSimOptions defaults;
    TCommandLine cli(QStringLiteral("heater-sim"), TCliLanguage::English,
                     QStringLiteral("Virtual heater: answers Ovrix Monitor on a pseudo-terminal "
                                    "that stands in for a COM port."));
    cli.Add({{QStringLiteral("p"), QStringLiteral("port")},
             QStringLiteral("path"),
             QStringLiteral("Path of the port to offer (a symbolic link to the pseudo-terminal; "
                            "default %1). Repeat it for a bench of heaters: each further one "
                            "gets the next ID.")
                 .arg(defaults.PortLink)});
    cli.Add(
        {{QStringLiteral("product")},
         QStringLiteral("key"),
         QStringLiteral("Product to be (see the list below; default %1).").arg(defaults.Product)});
    cli.Add({{QStringLiteral("firmware")},
             QStringLiteral("version"),
             QStringLiteral("Main firmware version to report, e.g. 22.3.5.7.255.14.11.26 "
                            "(default: the product's).")});
    cli.Add({{QStringLiteral("assembly")},
             QStringLiteral("number"),
             QStringLiteral("Assembly number of the serial number, 0 to 65535 (default %1).")
                 .arg(defaults.Assembly)});
    cli.Add({{QStringLiteral("id")},
             QStringLiteral("number"),
             QStringLiteral("ID part of the serial number, 0 to 16777215 (default %1).")
                 .arg(defaults.Id)});
    cli.Add(
        {{QStringLiteral("rates")},
         QStringLiteral("list"),
         QStringLiteral("Baud rates to answer at, comma-separated, e.g. 9800 (default: any).")});
    cli.Add({{QStringLiteral("echo")},
             {},
             QStringLiteral("Send every request back first, as a single-wire adapter does.")});
    cli.Add({{QStringLiteral("chunks")},
             {},
             QStringLiteral("Split answers into random small pieces.")});
    cli.Add({{QStringLiteral("noise")},
             QStringLiteral("share"),
             QStringLiteral("Share of answers preceded by line noise, 0 to 1 (default 0).")});
    cli.Add({{QStringLiteral("corrupt")},
             QStringLiteral("share"),
             QStringLiteral("Share of answers with a damaged byte, 0 to 1 (default 0).")});
    cli.Add({{QStringLiteral("fault")},
             QStringLiteral("code"),
             QStringLiteral("Fault code to raise, 0 to 255; the heater locks out until the lock "
                            "is removed (default 0: none).")});
    cli.Add({{QStringLiteral("fail")},
             QStringLiteral("list"),
             QStringLiteral("Ways to fail an acceptance test, comma-separated: %1.")
                 .arg(THeaterFailures::Names().join(QStringLiteral(", ")))});
    cli.Add({{QStringLiteral("silent")}, {}, QStringLiteral("Never answer.")});
    cli.Add({{QStringLiteral("drop-after")},
             QStringLiteral("seconds"),
             QStringLiteral("Pull the port this many seconds after start.")});
    cli.Add({{QStringLiteral("drop-for")},
             QStringLiteral("seconds"),
             QStringLiteral("Offer the port again after this many seconds (default 3).")});
    cli.Add({{QStringLiteral("period")},
             QStringLiteral("ms"),
             QStringLiteral("Length of one simulated second in milliseconds, 1 to 60000 "
                            "(default %1).")
                 .arg(defaults.PacketPeriodMs)});
    cli.Add({{QStringLiteral("seed")},
             QStringLiteral("number"),
             QStringLiteral("Seed of the random noise (default 1).")});
    cli.SetEpilogue(QStringLiteral("Products:") + ProductList() +
                    QStringLiteral("\nExit status: 0 after Ctrl+C or TERM; 1 when a port cannot "
                                   "be offered; 2 for a wrong command line."));
    // Help, version and wrong calls end here, before any application object exists.
    if (const std::optional<int> done = cli.Parse(TCommandLine::ArgumentsOf(argc, argv)))
        return *done;

    THeaterSimOptions options;
    // The typed reads go on past a refusal, so every option is read before Checked reports the
    // first refusal.
    options.Product = cli.Choice(QStringLiteral("product"), ProductKeys(), defaults.Product);
    if (cli.IsSet(QStringLiteral("firmware"))) {
        bool ok = false;
        options.Version = ParseVersion(cli.Value(QStringLiteral("firmware")), &ok);
        if (!ok)
            cli.Refuse(QStringLiteral("firmware"),
                       QStringLiteral("'%1' is not allowed; use numbers from 0 to 255 joined by "
                                      "dots")
                           .arg(cli.Value(QStringLiteral("firmware"))));
    }
    // --port may be repeated, and each path becomes one heater; without it a single heater uses
    // the default path.
    const QStringList links = cli.Values(QStringLiteral("port")).isEmpty()
                                  ? QStringList{defaults.PortLink}
                                  : cli.Values(QStringLiteral("port"));
    options.Assembly =
        static_cast<int>(cli.Integer(QStringLiteral("assembly"), 0, 65535, defaults.Assembly));
    // Every heater of the bench needs an ID of its own that fits the serial number.
    options.Id = static_cast<int>(
        cli.Integer(QStringLiteral("id"), 0, 16777215 - (links.size() - 1), defaults.Id));
    // Only the last --rates counts. Parts are trimmed and empty ones skipped, so "9600, ,19200"
    // gives two rates.
    for (const QString& rate : cli.Value(QStringLiteral("rates")).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = rate.trimmed().toInt(&ok);
        if (!ok || value <= 0 || value > 4000000)
            cli.Refuse(QStringLiteral("rates"),
                       QStringLiteral("'%1' is not allowed; use whole numbers from 1 to 4000000 "
                                      "joined by commas")
                           .arg(rate));
        options.Rates << value;
    }
    // "--rates ," yields no rate and is refused rather than left empty.
    if (cli.IsSet(QStringLiteral("rates")) && options.Rates.isEmpty())
        cli.Refuse(QStringLiteral("rates"), QStringLiteral("needs at least one baud rate"));
    options.Echo = cli.IsSet(QStringLiteral("echo"));
    options.Chunked = cli.IsSet(QStringLiteral("chunks"));
    options.NoiseRate = cli.Number(QStringLiteral("noise"), 0, 1, 0);
    options.CorruptRate = cli.Number(QStringLiteral("corrupt"), 0, 1, 0);
    options.FaultCode = static_cast<int>(cli.Integer(QStringLiteral("fault"), 0, 255, 0));
    if (cli.IsSet(QStringLiteral("fail"))) {
        const std::optional<THeaterFailures> failures =
            THeaterFailures::Parse(cli.Value(QStringLiteral("fail")));
        if (failures)
            options.Failures = *failures;
        else
            cli.Refuse(QStringLiteral("fail"),
                       QStringLiteral("'%1' is not allowed; use %2 joined by commas")
                           .arg(cli.Value(QStringLiteral("fail")),
                                THeaterFailures::Names().join(QStringLiteral(", "))));
    }
    options.Silent = cli.IsSet(QStringLiteral("silent"));
    if (cli.IsSet(QStringLiteral("drop-after")))
        options.DropAfterMs =
            static_cast<int>(cli.Number(QStringLiteral("drop-after"), 0, 86400, 0) * 1000);
    // Without --drop-for, 3 seconds gives 3000 ms.
    options.DropForMs =
        static_cast<int>(cli.Number(QStringLiteral("drop-for"), 0, 86400, 3) * 1000);
    options.PacketPeriodMs =
        static_cast<int>(cli.Integer(QStringLiteral("period"), 1, 60000, defaults.PacketPeriodMs));
    // The range covers every 32-bit unsigned value, so the cast never changes the number.
    options.Seed =
        static_cast<std::uint32_t>(cli.Integer(QStringLiteral("seed"), 0, 4294967295LL, 1));
    // The first refusal of any typed read is printed here and the program ends with 2.
    if (const std::optional<int> refused = cli.Checked())
        return *refused;

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("heater-sim"));
    // Ending by Ctrl-C or kill still removes the port's link.
    if (!Platform::OnStopRequest(&app, [] { QCoreApplication::quit(); }))
        return 1;
    QTextStream err(stderr);
    std::vector<std::unique_ptr<THeaterSimulator>> heaters;
    for (int index = 0; index < links.size(); ++index) {
        // Each heater gets its own link, the next ID and the next seed. --id 100 with three ports
        // gives IDs 100, 101 and 102; the upper bound checked on --id keeps the last one within
        // 16777215. The seed addition wraps around in 32-bit unsigned arithmetic.
        THeaterSimOptions own = options;
        own.PortLink = links[index];
        own.Id = options.Id + index;
        own.Seed = options.Seed + static_cast<std::uint32_t>(index);
        auto& heater = heaters.emplace_back(std::make_unique<THeaterSimulator>(own));
        QString error;
        // Any heater that cannot start ends the program with 1; those already started are
        // destroyed with the vector.
        if (!heater->Start(&error)) {
            err << "heater-sim: " << error << Qt::endl;
            return 1;
        }
        QTextStream(stdout) << "Virtual heater " << own.Product << " (serial number "
                            << own.Assembly << "." << own.Id << ") on " << heater->PortPath()
                            << " (" << heater->SlavePath() << ")" << Qt::endl;
    }
    // Runs until the stop request handler calls quit, then returns the loop's exit code.
    return app.exec();
}
