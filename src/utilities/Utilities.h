#pragma once

#include "Bytes.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <vector>

// Raised by StringToBytes for a part that is not a valid integer.
class EConvertError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Raised by the four-byte readers when the array holds fewer than four bytes.
class EShortArray : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Raised by the assembly-number conversions; what() is the Russian message in UTF-8.
class EAssemblyError : public std::runtime_error {
public:
    explicit EAssemblyError(const QString& AMessage);

    QString Message() const { return QString::fromUtf8(what()); }
};

// Stateless toolbox of byte, text and number conversions shared by the codecs and the UI.
class TUtils {
public:
    TUtils() = delete;

    // Blanks and control characters off both ends, as text typed or pasted by hand.
    static QString TrimControl(const QString& AText);
    // ACount with the Russian form of its noun: "1 строка", "3 строки", "11 строк", "21 строка"
    // (AOne, AFew and AMany are the forms for 1, 2 to 4 and 5 or more).
    static QString RussianCount(qint64 ACount, const QString& AOne, const QString& AFew,
                                const QString& AMany);
    static QString BytesToString(const TBytes& ABytes, const QString& ASeparator,
                                 bool AInHexFormat = false);
    static TBytes StringToBytes(const QString& AByteArrayString, QChar ADelimiter,
                                bool AIsHex = false);
    static bool CompareArrays(const TBytes& AFirstArray, const TBytes& ASecondArray);
    static QString BytesToMACAddress(const TBytes& Data);
    static QString ArrayToPostgresArray(const std::vector<QVariant>& Data);

    // The four-byte forms are little-endian, whatever the names say.
    static TBytes FloatToBytes(float AValue);
    static float BytesToFloat(const TBytes& ABytes);
    static TBytes Int64ToBytes(std::int32_t AValue);
    static std::int32_t BytesToInt64(const TBytes& ABytes);
    static TBytes UInt64ToBytes(std::uint64_t AValue);
    static std::uint64_t BytesToUInt64(const TBytes& ABytes);

    // A serial number is an assembly number followed by an ID of exactly 7 characters.
    static QString GetID(const QString& ASerialNumber);
    static QString GetAssembly(const QString& ASerialNumber);
    static QString FormatProductID(const QString& AID);
    // The short (QR) form of an assembly is a letter standing for 10..35 followed by one digit.
    static QString QRAssemblyToNormAssembly(const QString& QRAssembly);
    static QString NormAssemblyToQRAssembly(const QString& NormAssembly);

    // The device path of a COM port: a name that is already a path is used as is, any other
    // name lives in /dev.
    static QString ComPortDevicePath(const QString& AComPort);
    // False when the port is missing, is no terminal, or another program (or a QSerialPort of
    // this one) holds it.
    static bool IsComPortAvailiable(const QString& AComPort);
    // The first IPv4 address of this computer other than loopback; empty when there is none.
    static QString GetMyIP();
    // Copies every entry of SourceDir into TargetDir (created with its parents), folders
    // recursively; OverWriteFiles off keeps existing target files. True only when every entry
    // was copied; StopIfNotAllCopied ends the walk at the first failure, otherwise the rest is
    // still copied. Refuses empty paths and a target that is the source or lies inside it
    // (symbolic links followed); only regular files are copied, links to folders are not
    // followed.
    static bool FullDirectoryCopy(const QString& SourceDir, const QString& TargetDir,
                                  bool StopIfNotAllCopied, bool OverWriteFiles);

    // Starts a system command detached from the program, without a window.
    using TCommandHook =
        std::function<void(const QString& AProgram, const QStringList& AArguments)>;
    // Replaces the hook that starts the shutdown command and returns the previous one; tests
    // install a recording hook so that no test can ever shut the machine down.
    static TCommandHook SetShutdownHook(TCommandHook AHook);
    // Powers the computer off after 5 seconds.
    static void ShutdownPC();

    // The shared test-bench folders of the in-house file servers.
    static QString GetCommonDirectory(int server);
    static int IPToServer(const QString& ip);
};
