/*
 * Reads a device log from bytes into a TDeviceLog. The expected layout is an optional comment, a
 * title, an empty line, "Name: value" common lines, a header of the 22 column names, and then
 * semicolon-separated rows. TParser splits the content into line spans once and walks them with
 * one shared index through ReadHead, ReadCommonLines, ReadHeader and ReadRows. The first fault
 * stores a 1-based line number and a reason in FLog.Error and ends the reading, but rows read
 * before it are kept. ReadFile refuses anything that is not a regular file or is over MaxFileSize,
 * then parses.
 */
#include "LogReader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>

#include <array>
#include <cmath>

namespace {

// The mark the writer puts first; it is skipped when present and not required.
const QByteArray ByteOrderMark("\xEF\xBB\xBF");
const QString CommentMark = QStringLiteral("// ");
const QString NotALog = QStringLiteral(" — файл не является логом программы");
// Every row has exactly 22 cells. The cell at zero-based index 19 is the one read as a fraction;
// the rest after cell 0 are integers.
constexpr qsizetype ColumnCount = 22;
constexpr qsizetype VoltageColumn = 19;
// A cell quoted in a message is cut to this many characters.
constexpr qsizetype QuotedLength = 24;

// One line of the file as bytes, without its line end.
struct TLineSpan {
    // Byte offsets into FContent after the mark has been cut off. End excludes the line end.
    qsizetype Begin;
    qsizetype End;
    // False only for a last line that the content does not end with a break.
    bool Ended;
};

// CR LF ends a line as the program writes it; a lone LF or CR, as an editor may leave it, too.
std::vector<TLineSpan> SplitLines(QByteArrayView AContent) {
    // Example: the bytes "a\r\nb\rc" give {0,1,true}, {3,4,true} and {5,6,false}. "\n\r" counts as
    // two breaks, with an empty line between them. Content that ends with a break gets no trailing
    // empty span.
    std::vector<TLineSpan> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < AContent.size(); ++i) {
        const char byte = AContent[i];
        if (byte != '\r' && byte != '\n')
            continue;
        lines.push_back({start, i, true});
        if (byte == '\r' && i + 1 < AContent.size() && AContent[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < AContent.size())
        lines.push_back({start, AContent.size(), false});
    return lines;
}

// "1 значение", "3 значения", "22 значений".
QString Counted(qsizetype ACount, const char* AOne, const char* AFew, const char* AMany) {
    // Russian plural choice: 21 has tens 21 and units 1, so it takes AOne; 3 takes AFew; 112 has
    // tens 12, so it takes AMany despite units 2.
    const qsizetype tens = ACount % 100;
    const qsizetype units = ACount % 10;
    const char* word = (tens >= 11 && tens <= 14)   ? AMany
                       : units == 1                 ? AOne
                       : (units >= 2 && units <= 4) ? AFew
                                                    : AMany;
    return QString::number(ACount) + u' ' + QString::fromUtf8(word);
}

QString Quoted(QStringView AText) {
    // A text over 24 characters keeps its first 24, followed by an ellipsis.
    const QString text = AText.size() > QuotedLength
                             ? AText.left(QuotedLength).toString() + QStringLiteral("…")
                             : AText.toString();
    return QStringLiteral("«") + text + QStringLiteral("»");
}

// "Name: value": a name of Latin letters, digits and underscores, a colon and a blank.
bool SplitCommonLine(const QString& ALine, QString& AName, QString& AValue) {
    // The first ": " separates name from value, so the value may hold more of them. A colon at
    // index 0 (an empty name) or no separator at all is no common line. Letters count only below
    // 0x80.
    const qsizetype colon = ALine.indexOf(QStringLiteral(": "));
    if (colon <= 0)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = ALine[i];
        if (!(c.isDigit() || c == u'_' || (c.unicode() < 0x80 && c.isLetter())))
            return false;
    }
    AName = ALine.left(colon);
    AValue = ALine.mid(colon + 2);
    return true;
}

// Reads the lines of one log in order; every fault ends the reading with the line it names.
class TParser {
public:
    // FContent only views AContent, so the bytes must outlive the parser; Parse keeps them alive
    // for the whole run.
    explicit TParser(const QByteArray& AContent) {
        FContent = QByteArrayView(AContent);
        if (FContent.startsWith(QByteArrayView(ByteOrderMark)))
            FContent = FContent.sliced(ByteOrderMark.size());
        FLines = SplitLines(FContent);
    }

    TDeviceLog Run() {
        if (FLines.empty())
            return Fail(1, QStringLiteral("файл пуст"));
        qsizetype next = 0;
        // Each of these returns false only after Stop has filled FLog.Error. ReadRows has no
        // result because its rows stay in the log either way.
        if (!ReadHead(next) || !ReadCommonLines(next) || !ReadHeader(next))
            return std::move(FLog);
        ReadRows(next);
        return std::move(FLog);
    }

private:
    TDeviceLog Fail(qsizetype AIndex, const QString& AReason) {
        FLog.Error = TLogReadError{AIndex, AReason};
        return std::move(FLog);
    }
    bool Stop(qsizetype AIndex, const QString& AReason) {
        FLog.Error = TLogReadError{AIndex + 1, AReason};
        return false;
    }
    bool Has(qsizetype AIndex) const { return AIndex < static_cast<qsizetype>(FLines.size()); }

    // The text of line AIndex; none when it is no text: bytes that are not UTF-8, or control
    // characters other than the tab.
    std::optional<QString> Text(qsizetype AIndex) {
        return Text(FLines[static_cast<std::size_t>(AIndex)]);
    }
    // Control bytes are checked before decoding, so a NUL or ESC makes the line not text even
    // though it is valid UTF-8. The reset keeps a previous line's error from carrying over into
    // hasError.
    std::optional<QString> Text(const TLineSpan& span) {
        const QByteArrayView bytes = FContent.sliced(span.Begin, span.End - span.Begin);
        for (const char byte : bytes)
            if (static_cast<unsigned char>(byte) < 0x20 && byte != '\t')
                return std::nullopt;
        FDecoder.resetState();
        QString text = FDecoder.decode(bytes);
        if (FDecoder.hasError())
            return std::nullopt;
        return text;
    }
    // Line AIndex as text, or a fault that names it. Every line the program writes ends with
    // CR LF, so a last line without one was cut off, perhaps inside a character.
    bool TextOf(qsizetype AIndex, QString& AText) {
        // The outcome is text when the line decodes and has an ending. A last, unended line that
        // decodes, or that fails only in its final character, means the file was truncated.
        // Anything else is not text.
        const TLineSpan& span = FLines[static_cast<std::size_t>(AIndex)];
        std::optional<QString> text = Text(AIndex);
        if (text && span.Ended) {
            AText = std::move(*text);
            return true;
        }
        if (!span.Ended && (text || CutInsideCharacter(span)))
            return Stop(AIndex, QStringLiteral("строка оборвана: файл обрезан"));
        return Stop(AIndex, QStringLiteral("не текст") + NotALog);
    }
    // The bytes before the last character's lead byte are text.
    bool CutInsideCharacter(const TLineSpan& ASpan) {
        // Walks back over continuation bytes (10xxxxxx) to a lead byte of at least 0xC0. The line
        // counts as cut inside a character when everything before that lead byte decodes. Example:
        // "ab" followed by a lone 0xD0 gives true.
        qsizetype end = ASpan.End;
        while (end > ASpan.Begin && (static_cast<unsigned char>(FContent[end - 1]) & 0xC0) == 0x80)
            --end;
        if (end == ASpan.Begin || static_cast<unsigned char>(FContent[end - 1]) < 0xC0)
            return false;
        return Text(TLineSpan{ASpan.Begin, end - 1, false}).has_value();
    }

    // The comment (possibly over several lines), the title and the empty line after it. With a
    // comment, the title is the line before the first empty line that a common line or the
    // header follows.
    bool ReadHead(qsizetype& ANext) {
        QString first;
        if (!TextOf(0, first))
            return false;
        qsizetype empty = 1;
        if (first.startsWith(CommentMark)) {
            empty = FindHeadEnd();
            // No head end was found, so the fault is placed one past the last line.
            if (empty < 0)
                return Stop(static_cast<qsizetype>(FLines.size()),
                            QStringLiteral("нет строки заголовка после комментария") + NotALog);
            // An empty line at index 1 sits straight after a one-line comment, leaving no room for
            // a title.
            if (empty < 2)
                return Stop(1, QStringLiteral("нет строки заголовка после комментария") + NotALog);
            // Only the first comment line carries the mark; the following lines are taken whole.
            QStringList comment{first.mid(CommentMark.size())};
            for (qsizetype i = 1; i < empty - 1; ++i) {
                QString line;
                if (!TextOf(i, line))
                    return false;
                comment << line;
            }
            FLog.Comment = comment.join(u'\n');
        }
        QString title;
        if (!TextOf(empty - 1, title))
            return false;
        if (title.isEmpty())
            return Stop(empty - 1, QStringLiteral("нет строки заголовка") + NotALog);
        FLog.Title = title;
        if (!Has(empty))
            return Stop(empty, QStringLiteral("файл обрывается после заголовка"));
        QString gap;
        if (!TextOf(empty, gap))
            return false;
        if (!gap.isEmpty())
            return Stop(empty, QStringLiteral("после заголовка нет пустой строки") + NotALog);
        ANext = empty + 1;
        return true;
    }

    qsizetype FindHeadEnd() {
        for (qsizetype i = 1; i + 1 < static_cast<qsizetype>(FLines.size()); ++i) {
            const TLineSpan& span = FLines[static_cast<std::size_t>(i)];
            if (span.End != span.Begin)
                continue;
            const std::optional<QString> after = Text(i + 1);
            QString name;
            QString value;
            if (after && (SplitCommonLine(*after, name, value) || after->contains(u';')))
                return i;
        }
        return -1;
    }

    // The common lines, and the empty line that may close their block.
    bool ReadCommonLines(qsizetype& ANext) {
        // Stops without a fault at the first line that is not "Name: value", leaving ANext on it
        // for the header; zero common lines are allowed. At most one empty line after them is
        // skipped.
        while (Has(ANext)) {
            QString line;
            if (!TextOf(ANext, line))
                return false;
            QString name;
            QString value;
            if (!SplitCommonLine(line, name, value))
                break;
            FLog.CommonLines.append({name, value});
            ++ANext;
        }
        if (Has(ANext) && FLines[static_cast<std::size_t>(ANext)].Begin ==
                              FLines[static_cast<std::size_t>(ANext)].End)
            ++ANext;
        return true;
    }

    // The header must match DeviceHeader exactly. The count is compared first, then each name in
    // order, and the fault names the first differing column, 1-based.
    bool ReadHeader(qsizetype& ANext) {
        if (!Has(ANext))
            return Stop(ANext, QStringLiteral("файл обрывается до строки с названиями столбцов"));
        QString line;
        if (!TextOf(ANext, line))
            return false;
        const QStringList names = line.split(u';');
        const QStringList& expected = TLogReader::DeviceHeader();
        if (names.size() != expected.size())
            return Stop(ANext, QStringLiteral("в строке названий столбцов ") +
                                   Counted(names.size(), "столбец", "столбца", "столбцов") +
                                   QStringLiteral(" вместо %1").arg(expected.size()) + NotALog);
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i] != expected[i])
                return Stop(ANext, QStringLiteral("столбец %1 называется %2 вместо %3")
                                           .arg(QString::number(i + 1), Quoted(names[i]),
                                                Quoted(expected[i])) +
                                       NotALog);
        ++ANext;
        return true;
    }

    void ReadRows(qsizetype AFirst) {
        // The number of lines left is an upper bound on the number of rows.
        FLog.Records.reserve(FLines.size() - static_cast<std::size_t>(AFirst));
        for (qsizetype i = AFirst; Has(i); ++i) {
            // For a row with text this returns at that row at once. It ends the reading without a
            // fault only when nothing but empty lines remains.
            if (OnlyEmptyLinesFrom(i))
                return;
            QString line;
            // A faulty row ends the reading; the rows before it stay in FLog.Records.
            if (!TextOf(i, line))
                return;
            TDeviceLogRecord record;
            if (!ReadRow(i, line, record))
                return;
            FLog.Records.push_back(std::move(record));
        }
    }

    // Empty lines after the last row, as an editor may add them, end the rows without a fault.
    bool OnlyEmptyLinesFrom(qsizetype AIndex) const {
        for (; Has(AIndex); ++AIndex) {
            const TLineSpan& span = FLines[static_cast<std::size_t>(AIndex)];
            if (span.End != span.Begin)
                return false;
        }
        return true;
    }

    bool ReadRow(qsizetype AIndex, const QString& ALine, TDeviceLogRecord& ARecord) {
        if (ALine.isEmpty())
            return Stop(AIndex, QStringLiteral("пустая строка среди строк данных"));
        std::array<QStringView, ColumnCount> cells;
        qsizetype count = 0;
        // tokenize keeps empty parts, so "a;;b" is three cells and a trailing ';' adds one more.
        // Cells past 22 are still counted so the message gives the true number: 23 cells reads "23
        // значения вместо 22".
        for (const QStringView cell : QStringView(ALine).tokenize(u';')) {
            if (count < ColumnCount)
                cells[static_cast<std::size_t>(count)] = cell;
            ++count;
        }
        if (count != ColumnCount)
            return Stop(AIndex, Counted(count, "значение", "значения", "значений") +
                                    QStringLiteral(" вместо %1").arg(ColumnCount));

        // Column 0 stays text; only it goes through the shared copies.
        ARecord.OperatingState = Shared(cells[0]);
        // Columns 1 to 18 in header order, so that one loop parses column i+1 into numbers[i].
        std::int32_t* const numbers[] = {&ARecord.Stage,
                                         &ARecord.Mode,
                                         &ARecord.WorkOperationTime,
                                         &ARecord.ModeOperationTime,
                                         &ARecord.KeyHeaterState,
                                         &ARecord.KeyPumpState,
                                         &ARecord.EconomyState,
                                         &ARecord.EngineState,
                                         &ARecord.FanSpeedSetPoint,
                                         &ARecord.FanSpeed,
                                         &ARecord.SparkPlugPercentage,
                                         &ARecord.FuelValveState,
                                         &ARecord.PumpState,
                                         &ARecord.TEHState,
                                         &ARecord.FlameTemperature,
                                         &ARecord.LiquidTemperature,
                                         &ARecord.OverheatTemperature,
                                         &ARecord.PlateTemperature};
        for (std::size_t i = 0; i < std::size(numbers); ++i)
            if (!Integer(AIndex, i + 1, cells[i + 1], *numbers[i]))
                return false;
        if (!Voltage(AIndex, cells[VoltageColumn], ARecord.Voltage))
            return false;
        return Integer(AIndex, 20, cells[20], ARecord.FlameExists) &&
               Integer(AIndex, 21, cells[21], ARecord.ErrorCode);
    }

    // The fault quotes the column's header name and the offending cell.
    bool Integer(qsizetype AIndex, std::size_t AColumn, QStringView ACell, std::int32_t& AValue) {
        bool ok = false;
        AValue = ACell.toInt(&ok);
        if (ok)
            return true;
        return Stop(AIndex, QStringLiteral("в столбце %1 не целое число: %2")
                                .arg(Quoted(TLogReader::DeviceHeader()[AColumn]), Quoted(ACell)));
    }

    // Written in the separator of the recording machine's language: "24,1" or "24.1".
    bool Voltage(qsizetype AIndex, QStringView ACell, double& AValue) {
        // Either decimal separator parses: "24,1" becomes "24.1" and then 24.1. Infinity and NaN
        // are refused by the isfinite check.
        QString text = ACell.toString();
        text.replace(u',', u'.');
        bool ok = false;
        AValue = text.toDouble(&ok);
        if (ok && std::isfinite(AValue))
            return true;
        return Stop(AIndex,
                    QStringLiteral("в столбце %1 не число: %2")
                        .arg(Quoted(TLogReader::DeviceHeader()[VoltageColumn]), Quoted(ACell)));
    }

    // The state texts repeat row after row: every row shares the one copy of its text.
    QString Shared(QStringView AText) {
        // Consecutive equal states return FLastText without a lookup. Otherwise FTexts holds one
        // QString per distinct text, and each returned copy shares that string's data through Qt's
        // implicit sharing.
        if (AText == FLastText)
            return FLastText;
        const auto found = FTexts.constFind(AText.toString());
        FLastText =
            found != FTexts.cend() ? *found : *FTexts.insert(AText.toString(), AText.toString());
        return FLastText;
    }

    QByteArrayView FContent;
    std::vector<TLineSpan> FLines;
    // Stateless, so each line decodes on its own and a partial character never runs on into the
    // next line.
    QStringDecoder FDecoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    TDeviceLog FLog;
    QHash<QString, QString> FTexts;
    QString FLastText;
};

} // namespace

// The values in DeviceHeader order, with the voltage turned back into text as the writer formats
// it.
QVariantList TDeviceLogRecord::LogValues() const {
    return {OperatingState,
            Stage,
            Mode,
            WorkOperationTime,
            ModeOperationTime,
            KeyHeaterState,
            KeyPumpState,
            EconomyState,
            EngineState,
            FanSpeedSetPoint,
            FanSpeed,
            SparkPlugPercentage,
            FuelValveState,
            PumpState,
            TEHState,
            FlameTemperature,
            LiquidTemperature,
            OverheatTemperature,
            PlateTemperature,
            VoltageText(Voltage),
            FlameExists,
            ErrorCode};
}

// Format("%.1f"): one decimal in the user's separator, no grouping.
QString TDeviceLogRecord::VoltageText(double AVoltage) {
    // Uses the default locale's separator: 24.06 gives "24,1" where the decimal separator is a
    // comma.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(AVoltage, 'f', 1);
}

QString TLogReadError::Text() const {
    if (Line <= 0)
        return Reason;
    return QStringLiteral("строка %1: %2").arg(QString::number(Line), Reason);
}

// The value of the first line with that name. An absent name yields an empty string, the same as
// an empty value.
QString TDeviceLog::Common(const QString& AName) const {
    for (const auto& [name, value] : CommonLines)
        if (name == AName)
            return value;
    return QString();
}

// Built once on first use; ReadHeader, LogValues and the fault messages all rely on this order.
const QStringList& TLogReader::DeviceHeader() {
    static const QStringList header = {QStringLiteral("Режим работы"),
                                       QStringLiteral("Стадия"),
                                       QStringLiteral("Режим"),
                                       QStringLiteral("Вр. работы"),
                                       QStringLiteral("Вр. на режиме"),
                                       QStringLiteral("Кн. пуск"),
                                       QStringLiteral("Кн. помпа"),
                                       QStringLiteral("Кн. эко. реж."),
                                       QStringLiteral("Кн. реж. догр."),
                                       QStringLiteral("Об. зад."),
                                       QStringLiteral("Об. изм."),
                                       QStringLiteral("Блок розж."),
                                       QStringLiteral("Топл. кл."),
                                       QStringLiteral("Помпа"),
                                       QStringLiteral("ТЭН"),
                                       QStringLiteral("Индик. плам."),
                                       QStringLiteral("Темп. жидк."),
                                       QStringLiteral("Темп. перег."),
                                       QStringLiteral("Темп. платы"),
                                       QStringLiteral("Напряжение"),
                                       QStringLiteral("Пламя"),
                                       QStringLiteral("Неисправность")};
    return header;
}

TDeviceLog TLogReader::Parse(const QByteArray& AContent) {
    return TParser(AContent).Run();
}

TDeviceLog TLogReader::ReadFile(const QString& AFileName) {
    TDeviceLog log;
    // A device or a pipe would be read without an end.
    const QFileInfo info(AFileName);
    if (!info.exists() || !info.isFile()) {
        log.Error = TLogReadError{0, info.exists() ? QStringLiteral("это не обычный файл")
                                                   : QStringLiteral("файл не найден")};
        return log;
    }
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        log.Error =
            TLogReadError{0, QStringLiteral("не удалось открыть файл: ") + file.errorString()};
        return log;
    }
    // Reading one byte past the limit tells an oversized file apart from one exactly at the limit,
    // without reading all of it.
    const QByteArray content = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        log.Error =
            TLogReadError{0, QStringLiteral("не удалось прочитать файл: ") + file.errorString()};
        return log;
    }
    if (content.size() > MaxFileSize) {
        log.Error = TLogReadError{
            0, QStringLiteral("файл больше %1 МБ — это не лог программы").arg(MaxFileSize >> 20)};
        return log;
    }
    return Parse(content);
}
