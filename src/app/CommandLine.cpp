/*
 * Reads a program's options before the toolkit starts and answers --help, --version and wrong
 * calls itself, in Russian or English as chosen at construction. Options are declared with Add,
 * SetPositional, PassOn and SetEpilogue. Parse then walks the arguments once: each option's values
 * go into FValues under its long name, the bare argument goes into FPositional, and the toolkit's
 * own options are skipped. Number, Integer and Choice check those values afterwards, and Refuse
 * keeps only the first refusal, which Checked prints. Every message goes through Wrong, which adds
 * the usage hint and yields exit code 2.
 */
#include "CommandLine.h"

#include "OvrixVersion.h"
#include "Platform.h"

#include <QRegularExpression>
#include <QTextStream>
#include <QtGlobal>

#include <cmath>
#include <cstdio>

namespace {
// The help is laid out for 80 columns, so each description wraps within the 50 left beside the
// 30-column label column.
constexpr int HelpWidth = 80;
constexpr int LabelColumn = 30;

// The option's own name: the long one.
QString Key(const TCliOption& AOption) {
    // Names puts the long name last (the constructor passes "h" then "help"), and FValues uses
    // that name as its key; Names must hold at least one name.
    return AOption.Names.constLast();
}

// A one-character name gets one dash and any longer name two: "p" gives "-p", "port" gives
// "--port".
QString Dashed(const QString& AName) {
    return (AName.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + AName;
}

// AText broken into lines of at most AWidth characters at spaces; a line break in AText stays. A
// row of a table ("  name  text") keeps its columns: its continuation lines start under the text.
QStringList Wrapped(const QString& AText, int AWidth) {
    // A table row is leading blanks, one word and then two or more spaces. In "  -x  text" the
    // lead is "  -x  " (6 characters), so continuation lines are indented by 6.
    static const QRegularExpression TableRow(QStringLiteral("^\\s+\\S+\\s{2,}"));
    QStringList lines;
    for (const QString& paragraph : AText.split(u'\n')) {
        // A paragraph that fits stays as it is, which also keeps empty lines from AText.
        if (paragraph.size() <= AWidth) {
            lines << paragraph;
            continue;
        }
        const QRegularExpressionMatch row = TableRow.match(paragraph);
        const QString lead = row.hasMatch() ? row.captured() : QString();
        const QString indent(lead.size(), u' ');
        QString line = lead;
        // The line holds a word after its lead or indent.
        bool hasWord = false;
        // Splitting skips empty parts, so runs of spaces shrink to one. For width 10, "aaa bbb
        // cccc" gives "aaa bbb" and then "cccc", because 7 + 1 + 4 = 12 exceeds 10. A word wider
        // than AWidth gets a line of its own and is not broken.
        for (const QString& word : paragraph.mid(lead.size()).split(u' ', Qt::SkipEmptyParts)) {
            if (hasWord && line.size() + 1 + word.size() > AWidth) {
                lines << line;
                line = indent;
                hasWord = false;
            }
            if (hasWord)
                line += u' ';
            line += word;
            hasWord = true;
        }
        lines << line;
    }
    return lines;
}

// Up to 12 significant digits in 'g' form, so 0.5 prints as "0.5" and 4294967295 in full rather
// than in exponent form.
QString NumberText(double AValue) {
    return QString::number(AValue, 'g', 12);
}

// The stream is flushed at once, so the text is out before the caller returns its exit code.
void Print(FILE* AStream, const QString& AText) {
    Platform::PrepareStandardStreams();
    QTextStream out(AStream);
    out << AText;
    out.flush();
}
} // namespace

// Help and version are registered first, so they head the options list in the help.
TCommandLine::TCommandLine(QString AProgram, TCliLanguage ALanguage, QString ASummary)
    : FProgram(std::move(AProgram)), FLanguage(ALanguage), FSummary(std::move(ASummary)) {
    Add({{QStringLiteral("h"), QStringLiteral("help")},
         {},
         Text("Показать эту справку и выйти.", "Show this help and exit.")});
    Add({{QStringLiteral("version")},
         {},
         Text("Показать версию программы и выйти.", "Show the version and exit.")});
}

QStringList TCommandLine::ArgumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments << QString::fromLocal8Bit(argv[index]);
    return arguments;
}

void TCommandLine::Add(const TCliOption& AOption) {
    FOptions.push_back(AOption);
}

void TCommandLine::SetPositional(const QString& AName, const QString& ADescription) {
    FPositionalName = AName;
    FPositionalDescription = ADescription;
}

// Names are stored without dashes. A name listed in both lists ends up as a switch, because the
// second loop overwrites it.
void TCommandLine::PassOn(const QStringList& AWithValue, const QStringList& ASwitches) {
    for (const QString& name : AWithValue)
        FPassed[name] = {true};
    for (const QString& name : ASwitches)
        FPassed[name] = {false};
}

void TCommandLine::SetEpilogue(const QString& AText) {
    FEpilogue = AText;
}

QString TCommandLine::Text(const char* ARussian, const char* AEnglish) const {
    return QString::fromUtf8(FLanguage == TCliLanguage::Russian ? ARussian : AEnglish);
}

const TCliOption* TCommandLine::Find(const QString& AName) const {
    for (const TCliOption& option : FOptions)
        if (option.Names.contains(AName))
            return &option;
    return nullptr;
}

// The stored results are cleared first, so a second call starts afresh. Index 0, the program's
// path, is skipped. Help and version are acted on only after every argument has been read, so a
// wrong argument is reported even next to --help, and help wins over version.
std::optional<int> TCommandLine::Parse(const QStringList& AArguments) {
    FValues.clear();
    FPositional.clear();
    FRefusal.clear();
    bool optionsEnded = false;
    for (qsizetype i = 1; i < AArguments.size(); ++i) {
        const QString& argument = AArguments[i];
        // Only the first "--" ends the options; a later one is taken as a bare argument.
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // A lone "-" counts as a bare argument rather than an option.
        if (optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            if (FPositionalName.isEmpty())
                return Wrong(Text("лишний аргумент «%1»: программа не принимает аргументов",
                                  "unexpected argument '%1'")
                                 .arg(argument));
            if (!FPositional.isEmpty())
                return Wrong(Text("лишний аргумент «%1»: можно указать только один %2",
                                  "unexpected argument '%1': one %2 at most")
                                 .arg(argument, FPositionalName));
            FPositional = argument;
            continue;
        }
        const bool longForm = argument.startsWith(QLatin1String("--"));
        // "--port=/dev/x" gives name "port" and inline value "/dev/x"; "--echo=" gives an empty
        // inline value, which a switch still refuses.
        QString name = argument.mid(longForm ? 2 : 1);
        std::optional<QString> inlineValue;
        if (const qsizetype equals = name.indexOf(u'='); equals >= 0) {
            inlineValue = name.mid(equals + 1);
            name.truncate(equals);
        }
        // The toolkit's own options keep both of its spellings and go on untouched.
        if (const auto passed = FPassed.find(name); passed != FPassed.end()) {
            // This is checked before Find, so a passed-on option is accepted with one or two
            // dashes. If it takes a value but has no "=", the next argument is skipped as its
            // value, whatever it is.
            if (passed->second.TakesValue && !inlineValue)
                ++i;
            continue;
        }
        const TCliOption* option = Find(name);
        // A one-letter name takes one dash and a long one two.
        if (!option || (name.size() == 1) == longForm)
            return Wrong(Text("неизвестный параметр «%1»", "unknown option '%1'").arg(argument));
        const QString shown = Dashed(name);
        if (option->ValueName.isEmpty()) {
            if (inlineValue)
                return Wrong(Text("%1: параметр без значения", "%1: takes no value").arg(shown));
            // Creating an empty list marks a switch as set; giving it again changes nothing.
            FValues[Key(*option)];
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= AArguments.size())
                return Wrong(Text("%1: нужно значение <%2>", "%1: needs a value <%2>")
                                 .arg(shown, option->ValueName));
            // The next argument is taken even if it starts with a dash, so "--port --echo" sets
            // port to "--echo".
            inlineValue = AArguments[++i];
        }
        // Repeated options append, so Values returns every value in order and Value returns the
        // last.
        FValues[Key(*option)] << *inlineValue;
    }
    if (IsSet(QStringLiteral("help"))) {
        Print(stdout, HelpText());
        return 0;
    }
    if (IsSet(QStringLiteral("version"))) {
        Print(stdout, VersionText() + u'\n');
        return 0;
    }
    return std::nullopt;
}

// Any of the option's names finds it, so "h" and "help" answer alike; a name no option has gives
// false.
bool TCommandLine::IsSet(const QString& AName) const {
    const TCliOption* option = Find(AName);
    return option && FValues.contains(Key(*option));
}

QString TCommandLine::Value(const QString& AName, const QString& ADefault) const {
    const QStringList values = Values(AName);
    return values.isEmpty() ? ADefault : values.constLast();
}

QStringList TCommandLine::Values(const QString& AName) const {
    const TCliOption* option = Find(AName);
    if (!option)
        return {};
    const auto found = FValues.find(Key(*option));
    return found == FValues.end() ? QStringList() : found->second;
}

QString TCommandLine::Range(double AMin, double AMax) const {
    return Text("от %1 до %2", "%1 to %2").arg(NumberText(AMin), NumberText(AMax));
}

// An option that was not given returns ADefault without any check. On a refusal ADefault is
// returned too, so the caller can read the remaining options before Checked reports.
double TCommandLine::Number(const QString& AName, double AMin, double AMax, double ADefault) {
    if (!IsSet(AName))
        return ADefault;
    const QString text = Value(AName);
    bool ok = false;
    // The text is trimmed before conversion; isfinite keeps out infinity and NaN should the
    // conversion yield them.
    const double value = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(value) && value >= AMin && value <= AMax)
        return value;
    Refuse(AName, Text("«%1» не подходит; допустимо: число %2",
                       "'%1' is not allowed; use a number from %2")
                      .arg(text, Range(AMin, AMax)));
    return ADefault;
}

qint64 TCommandLine::Integer(const QString& AName, qint64 AMin, qint64 AMax, qint64 ADefault) {
    if (!IsSet(AName))
        return ADefault;
    const QString text = Value(AName);
    bool ok = false;
    // toLongLong refuses fractions, so "1.5" is refused.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (ok && value >= AMin && value <= AMax)
        return value;
    Refuse(AName, Text("«%1» не подходит; допустимо: целое число %2",
                       "'%1' is not allowed; use a whole number from %2")
                      .arg(text, Range(static_cast<double>(AMin), static_cast<double>(AMax))));
    return ADefault;
}

QString TCommandLine::Choice(const QString& AName, const QStringList& AAllowed,
                             const QString& ADefault) {
    if (!IsSet(AName))
        return ADefault;
    const QString text = Value(AName);
    // The match is exact and case-sensitive, and the text is not trimmed.
    if (AAllowed.contains(text))
        return text;
    Refuse(AName, Text("«%1» не подходит; допустимо: %2", "'%1' is not allowed; use one of: %2")
                      .arg(text, AAllowed.join(QStringLiteral(", "))));
    return ADefault;
}

void TCommandLine::Refuse(const QString& AName, const QString& AText) {
    // Only the first refusal is kept; later ones are dropped so the message names one option.
    if (!FRefusal.isEmpty())
        return;
    FRefusal = AName.isEmpty() ? AText : Dashed(AName) + QStringLiteral(": ") + AText;
}

std::optional<int> TCommandLine::Checked() const {
    if (FRefusal.isEmpty())
        return std::nullopt;
    return Wrong(FRefusal);
}

// Wrong only prints and returns 2; the program ends only when the caller returns that value from
// main.
int TCommandLine::Wrong(const QString& AMessage) const {
    Print(stderr, FProgram + QStringLiteral(": ") + AMessage + u'\n' + UsageHint() + u'\n');
    return 2;
}

QString TCommandLine::UsageHint() const {
    return Text("Использование: %1 [параметры]%2; подробнее: %1 --help",
                "Usage: %1 [options]%2; more: %1 --help")
        .arg(FProgram,
             FPositionalName.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(FPositionalName));
}

// The runtime's Qt version comes from qVersion(). The build's limits text gets a second line only
// when it is not empty.
QString TCommandLine::VersionText() const {
    const QString version = QStringLiteral("%1 %2 (Qt %3)")
                                .arg(FProgram, QStringLiteral(OVRIX_VERSION),
                                     QString::fromLatin1(qVersion()));
    const QString limits = QString::fromUtf8(OVRIX_BUILD_LIMITS);
    return limits.isEmpty() ? version : version + u'\n' + limits;
}

QString TCommandLine::HelpText() const {
    QStringList lines;
    lines << Text("Использование: %1 [параметры]%2", "Usage: %1 [options]%2")
                 .arg(FProgram, FPositionalName.isEmpty()
                                    ? QString()
                                    : QStringLiteral(" [%1]").arg(FPositionalName));
    lines << Wrapped(FSummary, HelpWidth);
    // Each entry: its label in a column of its own, its description wrapped beside it.
    const auto entry = [&lines](const QString& ALabel, const QString& ADescription) {
        QString label = QStringLiteral("  ") + ALabel;
        const QStringList text = Wrapped(ADescription, HelpWidth - LabelColumn);
        if (label.size() + 2 > LabelColumn) {
            lines << label;
            label.clear();
        }
        for (const QString& line : text) {
            lines << label.leftJustified(LabelColumn) + line;
            label.clear();
        }
    };
    lines << QString() << Text("Параметры:", "Options:");
    for (const TCliOption& option : FOptions) {
        QStringList names;
        for (const QString& name : option.Names)
            names << Dashed(name);
        QString label = names.join(QStringLiteral(", "));
        // An option without a one-letter name is indented 4 more columns, the width of "-h, ", so
        // its long name lines up under the long names of options that have a letter.
        if (option.Names.constFirst().size() > 1)
            label.prepend(QStringLiteral("    "));
        if (!option.ValueName.isEmpty())
            label += QStringLiteral(" <%1>").arg(option.ValueName);
        entry(label, option.Description);
    }
    if (!FPositionalName.isEmpty()) {
        lines << QString() << Text("Аргументы:", "Arguments:");
        entry(FPositionalName, FPositionalDescription);
    }
    if (!FEpilogue.isEmpty())
        lines << QString() << Wrapped(FEpilogue, HelpWidth);
    // The help ends with a line break, so nothing follows it on the same line.
    return lines.join(u'\n') + u'\n';
}
