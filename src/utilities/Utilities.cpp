/*
 * Implements TUtils: byte arrays to and from text, little-endian four-byte packing, Russian plural
 * counts, the assembly forms of serial numbers, a recursive folder copy, the shutdown command and
 * the bench-server tables. All packing goes through two helpers that write and read four bytes,
 * lowest first. The folder copy resolves paths to refuse a target inside its source. It writes
 * through QSaveFile, so a failed copy keeps the old file. The shutdown command runs through a
 * replaceable hook whose default starts a detached process.
 */
#include "Utilities.h"

#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// Site configuration: the in-house file servers that hold the shared test-bench folders.
// Servers 0 and 1 are the same machine; 2 to 4 are reached by host name, 5 and 6 by address.
const std::array<const char*, 7> BenchServerHosts = {
    "bench-fs1", "bench-fs1", "bench-fs2", "bench-fs3", "bench-fs4", "10.20.30.5", "10.20.30.6",
};

// The names and addresses under which the bench computers know the file servers.
struct TServerAlias {
    const char* NameOrAddress;
    int Server;
};
const std::array<TServerAlias, 11> BenchServerAliases = {{
    {"bench-fs1", 1},
    {"bench-fs1.ovrix.lan", 1},
    {"10.20.30.1", 1},
    {"bench-fs2", 2},
    {"10.20.30.2", 2},
    {"bench-fs3", 3},
    {"bench-fs3.ovrix.lan", 3},
    {"10.20.30.3", 3},
    {"10.20.30.13", 3},
    {"10.20.30.5", 5},
    {"10.20.30.6", 6},
}};

// Lowest byte first: 0x01020304 gives {04, 03, 02, 01}.
TBytes LowFourBytes(std::uint32_t AValue) {
    return {static_cast<std::uint8_t>(AValue), static_cast<std::uint8_t>(AValue >> 8),
            static_cast<std::uint8_t>(AValue >> 16), static_cast<std::uint8_t>(AValue >> 24)};
}

// Reads the first four bytes, lowest first, and ignores any beyond them; fewer than four throw
// EShortArray with the actual size.
std::uint32_t ReadFourBytes(const TBytes& ABytes) {
    if (ABytes.size() < 4)
        throw EShortArray("Four bytes expected, the array holds " + std::to_string(ABytes.size()));
    return std::uint32_t{ABytes[0]} | std::uint32_t{ABytes[1]} << 8 |
           std::uint32_t{ABytes[2]} << 16 | std::uint32_t{ABytes[3]} << 24;
}

} // namespace

// Each byte becomes two upper-case hex digits or plain decimal: {10, 255} with ":" gives "0A:FF"
// or "10:255"; an empty array gives an empty text.
QString TUtils::BytesToString(const TBytes& ABytes, const QString& ASeparator, bool AInHexFormat) {
    QString result;
    for (std::size_t i = 0; i < ABytes.size(); ++i) {
        if (i > 0)
            result += ASeparator;
        result += AInHexFormat ? QStringLiteral("%1").arg(ABytes[i], 2, 16, QChar(u'0')).toUpper()
                               : QString::number(ABytes[i]);
    }
    return result;
}

// Trims blanks and control characters, as the device tools' text fields are typed by hand.
QString TUtils::RussianCount(qint64 ACount, const QString& AOne, const QString& AFew,
                             const QString& AMany) {
    // Only the last two digits decide, and the sign is ignored. 112 has tens 12, inside 11..14, so
    // it takes AMany; 21 has units 1 and takes AOne; 23 takes AFew; 0 and 25 take AMany.
    const qint64 tens = (ACount < 0 ? -ACount : ACount) % 100;
    const qint64 units = tens % 10;
    const QString& noun = tens >= 11 && tens <= 14 ? AMany
                          : units == 1             ? AOne
                          : units >= 2 && units <= 4 ? AFew
                                                     : AMany;
    return QString::number(ACount) + u' ' + noun;
}

// Every character with a code up to the space counts as blank; a text of blanks only gives an
// empty text.
QString TUtils::TrimControl(const QString& AText) {
    qsizetype first = 0;
    qsizetype last = AText.size();
    while (first < last && AText[first].unicode() <= u' ')
        ++first;
    while (last > first && AText[last - 1].unicode() <= u' ')
        --last;
    return AText.mid(first, last - first);
}

// Each delimited part is trimmed and parsed in base 16 or 10, and an empty part becomes a 0 byte:
// "1,,2" gives {1, 0, 2} and an empty text gives {0}. Only the low eight bits are kept, so decimal
// "300" gives 44 and "-1" gives 255.
TBytes TUtils::StringToBytes(const QString& AByteArrayString, QChar ADelimiter, bool AIsHex) {
    TBytes result;
    for (const QString& rawPart : AByteArrayString.split(ADelimiter)) {
        const QString part = TrimControl(rawPart);
        if (part.isEmpty()) {
            result.push_back(0);
            continue;
        }
        bool ok = false;
        const qlonglong value = part.toLongLong(&ok, AIsHex ? 16 : 10);
        if (!ok)
            throw EConvertError("'" + part.toStdString() + "' is not a valid integer value");
        result.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
    return result;
}

bool TUtils::CompareArrays(const TBytes& AFirstArray, const TBytes& ASecondArray) {
    return AFirstArray == ASecondArray;
}

QString TUtils::BytesToMACAddress(const TBytes& Data) {
    return BytesToString(Data, {}, true);
}

// Each non-null entry's text is followed by a comma unless it is the last entry of Data; null
// entries add nothing.
QString TUtils::ArrayToPostgresArray(const std::vector<QVariant>& Data) {
    QString result;
    for (std::size_t i = 0; i < Data.size(); ++i) {
        if (Data[i].isNull())
            continue;
        result += Data[i].toString();
        if (i + 1 < Data.size())
            result += u',';
    }
    return result;
}

TBytes TUtils::FloatToBytes(float AValue) {
    return LowFourBytes(std::bit_cast<std::uint32_t>(AValue));
}

float TUtils::BytesToFloat(const TBytes& ABytes) {
    return std::bit_cast<float>(ReadFourBytes(ABytes));
}

TBytes TUtils::Int64ToBytes(std::int32_t AValue) {
    return LowFourBytes(static_cast<std::uint32_t>(AValue));
}

std::int32_t TUtils::BytesToInt64(const TBytes& ABytes) {
    return static_cast<std::int32_t>(ReadFourBytes(ABytes));
}

// Only the low 32 bits of AValue go into the four bytes.
TBytes TUtils::UInt64ToBytes(std::uint64_t AValue) {
    return LowFourBytes(static_cast<std::uint32_t>(AValue));
}

std::uint64_t TUtils::BytesToUInt64(const TBytes& ABytes) {
    return ReadFourBytes(ABytes);
}

namespace {

constexpr qsizetype IDLength = 7;
// In the short form of an assembly number a letter stands for its character code less 55:
// A is 10, Z is 35 (and the lower-case letters give 42 to 67).
constexpr int QRLetterOffset = 55;

bool IsLatinLetter(QChar AChar) {
    return (AChar >= u'A' && AChar <= u'Z') || (AChar >= u'a' && AChar <= u'z');
}

bool IsDecimalDigit(QChar AChar) {
    return AChar >= u'0' && AChar <= u'9';
}

int ParseDecimal(const QString& AText) {
    bool ok = false;
    const int value = AText.toInt(&ok, 10);
    if (!ok)
        throw EConvertError("'" + AText.toStdString() + "' is not a valid integer value");
    return value;
}

QString WithTrailingDelimiter(const QString& APath) {
    return APath.endsWith(u'/') ? APath : APath + u'/';
}

// APath with every symbolic link of its existing part resolved; the part that does not exist
// yet is appended as written.
QString ResolvedPath(const QString& APath) {
    // Walks up from the absolute path until a part exists, collecting the missing names. For
    // /data/a/new/x with only /data/a present, rest becomes new/x and is appended to the canonical
    // form of /data/a.
    QString existing = QDir::cleanPath(QFileInfo(APath).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing) && existing != QStringLiteral("/")) {
        rest = QFileInfo(existing).fileName() + (rest.isEmpty() ? QString() : u'/' + rest);
        existing = QFileInfo(existing).absolutePath();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return QDir::cleanPath(canonical + u'/' + rest);
}

// True when APath is AFolder or lies below it, symbolic links followed.
bool LiesWithin(const QString& APath, const QString& AFolder) {
    // Both paths get a trailing '/' before the prefix test, so /data/src2 does not count as lying
    // within /data/src, while equal paths do.
    return WithTrailingDelimiter(ResolvedPath(APath))
        .startsWith(WithTrailingDelimiter(ResolvedPath(AFolder)));
}

// Copies a file over any existing target; when the copy fails the target stays as it was.
bool CopyFileOver(const QString& ASource, const QString& ATarget) {
    // FIFOs, sockets, devices and dangling links are no files to copy (a FIFO would block).
    if (!QFileInfo(ASource).isFile())
        return false;
    QFile input(ASource);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile replaces the target only on commit, so every early return below leaves the target
    // untouched.
    QSaveFile output(ATarget);
    if (!output.open(QIODevice::WriteOnly))
        return false;
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(1 << 16);
        if (chunk.isEmpty() || output.write(chunk) != chunk.size())
            return false;
    }
    if (!output.commit())
        return false;
    // Permissions follow the source only once the new content is in place; failing to set them
    // does not change the result.
    QFile::setPermissions(ATarget, input.permissions());
    return true;
}

void StartDetached(const QString& AProgram, const QStringList& AArguments) {
    QProcess::startDetached(AProgram, AArguments);
}

TUtils::TCommandHook& ShutdownHook() {
    // The default hook really starts the command. An empty hook installed through SetShutdownHook
    // makes ShutdownPC do nothing.
    static TUtils::TCommandHook hook = StartDetached;
    return hook;
}

} // namespace

EAssemblyError::EAssemblyError(const QString& AMessage)
    : std::runtime_error(AMessage.toStdString()) {}

QString TUtils::GetID(const QString& ASerialNumber) {
    return ASerialNumber.right(IDLength);
}

// A serial of seven characters or fewer has no assembly and gives an empty text. A two-character
// assembly is read as the short form: "B31234567" gives "B3", then "113". If its first character
// is no Latin letter, the two characters are kept as they are.
QString TUtils::GetAssembly(const QString& ASerialNumber) {
    const QString assembly = ASerialNumber.size() > IDLength
                                 ? ASerialNumber.left(ASerialNumber.size() - IDLength)
                                 : QString();
    if (assembly.size() != 2)
        return assembly;
    const QString normal = QRAssemblyToNormAssembly(assembly);
    return normal.isEmpty() ? assembly : normal;
}

QString TUtils::FormatProductID(const QString& AID) {
    return AID.rightJustified(IDLength, u'0');
}

// If the first character is no Latin letter, the text is not in the short form and empty is
// returned; a letter with no digit after it throws. 'B' is code 66, which less 55 gives 11, so
// "B3" becomes "113". Characters after the second are dropped.
QString TUtils::QRAssemblyToNormAssembly(const QString& QRAssembly) {
    if (QRAssembly.isEmpty() || !IsLatinLetter(QRAssembly[0]))
        return {};
    if (QRAssembly.size() < 2 || !IsDecimalDigit(QRAssembly[1]))
        throw EAssemblyError(QStringLiteral("Отсутствует цифра в конце сборки"));
    return QString::number(QRAssembly[0].unicode() - QRLetterOffset) + QRAssembly[1];
}

// "113" gives 11 + 55 = 66, the letter B, and so "B3". If the first two characters do not parse as
// decimal, EConvertError is thrown.
QString TUtils::NormAssemblyToQRAssembly(const QString& NormAssembly) {
    if (NormAssembly.size() != 3)
        throw EAssemblyError(QStringLiteral("Длинна сборки должна равняться 3"));
    const int number = ParseDecimal(NormAssembly.left(2));
    return QChar(static_cast<char16_t>(number + QRLetterOffset)) + NormAssembly.right(1);
}

QString TUtils::ComPortDevicePath(const QString& AComPort) {
    return Platform::PortDevicePath(AComPort);
}

bool TUtils::IsComPortAvailiable(const QString& AComPort) {
    return Platform::CanOpenPortAlone(ComPortDevicePath(AComPort));
}

QString TUtils::GetMyIP() {
    return Platform::OwnAddress();
}

bool TUtils::FullDirectoryCopy(const QString& SourceDir, const QString& TargetDir,
                               bool StopIfNotAllCopied, bool OverWriteFiles) {
    // An empty text would name the root folder; a target inside the source would be copied into
    // itself without end.
    if (SourceDir.isEmpty() || TargetDir.isEmpty())
        return false;
    const QString source = WithTrailingDelimiter(SourceDir);
    const QString target = WithTrailingDelimiter(TargetDir);
    // The source must be a folder, the target must not lie within it, and the target must exist or
    // be creatable; if any check fails, nothing is copied.
    if (!QFileInfo(source).isDir() || LiesWithin(target, source) || !QDir().mkpath(target))
        return false;

    bool allCopied = true;
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString targetPath = target + entry.fileName();
        bool copied = false;
        // Real subfolders recurse with the same flags, and each level repeats the checks above. A
        // link to a folder goes to CopyFileOver, whose regular-file test fails, so it counts as
        // not copied.
        if (entry.isDir() && !entry.isSymLink()) {
            copied =
                FullDirectoryCopy(entry.filePath(), targetPath, StopIfNotAllCopied, OverWriteFiles);
        } else if (!OverWriteFiles && QFileInfo::exists(targetPath) &&
                   !QFileInfo(targetPath).isDir()) {
            // With overwriting off, an existing target that is not a folder is kept and counts as
            // copied.
            copied = true;
        } else {
            copied = CopyFileOver(entry.filePath(), targetPath);
        }
        // A failure makes the result false but lets the walk go on unless StopIfNotAllCopied is
        // set.
        allCopied = allCopied && copied;
        if (!copied && StopIfNotAllCopied)
            break;
    }
    return allCopied;
}

TUtils::TCommandHook TUtils::SetShutdownHook(TCommandHook AHook) {
    return std::exchange(ShutdownHook(), std::move(AHook));
}

void TUtils::ShutdownPC() {
    // shutdown counts in whole minutes, so the shell waits the 5 seconds before starting it.
    if (ShutdownHook())
        ShutdownHook()(QStringLiteral("/bin/sh"),
                       {QStringLiteral("-c"), QStringLiteral("sleep 5 && /sbin/shutdown -P now")});
}

// A number out of range gives an empty text; otherwise the result is a UNC path such as
// \\host\Bench$\, so servers 0 and 1 give the same folder.
QString TUtils::GetCommonDirectory(int server) {
    if (server < 0 || server >= static_cast<int>(BenchServerHosts.size()))
        return {};
    return QStringLiteral("\\\\%1\\Bench$\\").arg(QLatin1String(BenchServerHosts[server]));
}

// Matches exactly and case-sensitively against the alias table; an unknown name gives -1, which
// GetCommonDirectory turns into an empty text.
int TUtils::IPToServer(const QString& ip) {
    for (const TServerAlias& alias : BenchServerAliases)
        if (ip == QLatin1String(alias.NameOrAddress))
            return alias.Server;
    return -1;
}
