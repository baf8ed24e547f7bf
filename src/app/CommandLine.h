#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// The language a program speaks to its users on the command line.
enum class TCliLanguage { Russian, English };

// One option: "--name" (and "-x" for a one-letter name), a switch or one that takes a value.
struct TCliOption {
    QStringList Names;
    // Empty for a switch.
    QString ValueName;
    QString Description;
};

// The command line of one of the programs, read before the toolkit starts, so that --help,
// --version and a wrong call work where no display can be opened. Options take their value as
// "--name VALUE" or "--name=VALUE"; "--" ends the options. A wrong call is told in one line that
// names the option and what it allows, followed by the usage hint, and ends the program with 2.
class TCommandLine {
public:
    TCommandLine(QString AProgram, TCliLanguage ALanguage, QString ASummary);

    // The arguments main() was given, in the system's encoding.
    static QStringList ArgumentsOf(int argc, char* argv[]);

    void Add(const TCliOption& AOption);
    // The one bare argument the program takes; without it, none is allowed.
    void SetPositional(const QString& AName, const QString& ADescription);
    // Options of the toolkit the program passes on untouched (given without their dashes); each
    // takes a value unless listed as a switch.
    void PassOn(const QStringList& AWithValue, const QStringList& ASwitches);
    // Text shown after the options: exit codes, lists of names.
    void SetEpilogue(const QString& AText);

    // Reads AArguments, the program's path first. Prints the help or the version (exit code 0) or
    // the wrong call (2) and returns the code the program ends with; none when it goes on.
    std::optional<int> Parse(const QStringList& AArguments);

    bool IsSet(const QString& AName) const;
    // The last value given, or ADefault.
    QString Value(const QString& AName, const QString& ADefault = {}) const;
    QStringList Values(const QString& AName) const;
    // The bare argument; empty when none was given.
    QString Positional() const { return FPositional; }

    // Typed values: a value the option does not allow is refused (the first refusal is kept)
    // and the default is returned.
    double Number(const QString& AName, double AMin, double AMax, double ADefault);
    qint64 Integer(const QString& AName, qint64 AMin, qint64 AMax, qint64 ADefault);
    QString Choice(const QString& AName, const QStringList& AAllowed, const QString& ADefault);
    // Refuses the call with AText about option AName ("" for the bare argument).
    void Refuse(const QString& AName, const QString& AText);
    // After the typed values: prints the first refusal with the usage hint and returns 2; none
    // when every value was allowed.
    std::optional<int> Checked() const;

    QString HelpText() const;
    QString VersionText() const;
    QString UsageHint() const;

private:
    struct TPassed {
        bool TakesValue;
    };
    const TCliOption* Find(const QString& AName) const;
    QString Text(const char* ARussian, const char* AEnglish) const;
    QString Range(double AMin, double AMax) const;
    int Wrong(const QString& AMessage) const;

    QString FProgram;
    TCliLanguage FLanguage;
    QString FSummary;
    QString FEpilogue;
    QString FPositionalName;
    QString FPositionalDescription;
    std::vector<TCliOption> FOptions;
    std::map<QString, TPassed> FPassed;
    std::map<QString, QStringList> FValues;
    QString FPositional;
    QString FRefusal;
};
