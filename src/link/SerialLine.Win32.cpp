#include "SerialLine.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <QTimer>

#include <windows.h>

namespace {
// How often the driver's receive queue is looked at while the port is open: a heater sends a
// packet a second, and a few milliseconds late is nothing to it.
constexpr int ReadPollMs = 10;

// The system's own words for an error code, without the line break it ends them with.
QString SystemMessage(DWORD ACode) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, ACode, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, static_cast<qsizetype>(length))
                                   .trimmed()
                             : QStringLiteral("Windows error %1").arg(ACode);
    if (text)
        ::LocalFree(text);
    return message;
}
} // namespace

struct TSerialLine::TImpl {
    QString Path;
    std::uint32_t Rate = 0;
    HANDLE Handle = INVALID_HANDLE_VALUE;
    QString Error;
    QTimer Poll;

    void Remember(DWORD ACode) { Error = SystemMessage(ACode); }
};

TSerialLine::TSerialLine(const QString& ADevicePath, std::uint32_t ARate)
    : FImpl(std::make_unique<TImpl>()) {
    FImpl->Path = ADevicePath;
    FImpl->Rate = ARate;
    FImpl->Poll.setInterval(ReadPollMs);
    QObject::connect(&FImpl->Poll, &QTimer::timeout, &FImpl->Poll, [this] {
        char buffer[4096];
        DWORD read = 0;
        // The time-outs set at opening make a read return at once with what has come.
        while (IsOpen()) {
            if (!::ReadFile(FImpl->Handle, buffer, sizeof buffer, &read, nullptr)) {
                FImpl->Remember(::GetLastError());
                Failed(false);
                return;
            }
            if (read == 0)
                return;
            Received(TBytes(buffer, buffer + read));
        }
    });
}

TSerialLine::~TSerialLine() {
    Close();
}

bool TSerialLine::Open() {
    if (IsOpen())
        return true;
    // Opened without sharing: a port another program holds is refused.
    const HANDLE handle = ::CreateFileW(reinterpret_cast<LPCWSTR>(FImpl->Path.utf16()),
                                        GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        FImpl->Remember(::GetLastError());
        return false;
    }
    DCB line{};
    line.DCBlength = sizeof line;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    bool ready = ::GetCommState(handle, &line) != 0;
    if (ready) {
        line.BaudRate = FImpl->Rate;
        line.ByteSize = 8;
        line.Parity = NOPARITY;
        line.StopBits = ONESTOPBIT;
        line.fBinary = TRUE;
        line.fParity = FALSE;
        line.fOutxCtsFlow = FALSE;
        line.fOutxDsrFlow = FALSE;
        line.fDsrSensitivity = FALSE;
        line.fOutX = FALSE;
        line.fInX = FALSE;
        line.fNull = FALSE;
        line.fAbortOnError = FALSE;
        line.fDtrControl = DTR_CONTROL_ENABLE;
        line.fRtsControl = RTS_CONTROL_ENABLE;
        ready = ::SetCommState(handle, &line) != 0;
        if (!ready) {
            // A line without modem lines (a virtual port) refuses them and still carries data:
            // the settings go without them, and the lines are raised where they exist.
            line.fDtrControl = DTR_CONTROL_DISABLE;
            line.fRtsControl = RTS_CONTROL_DISABLE;
            ready = ::SetCommState(handle, &line) != 0;
            if (ready) {
                ::EscapeCommFunction(handle, SETDTR);
                ::EscapeCommFunction(handle, SETRTS);
            }
        }
        ready = ready && ::SetCommTimeouts(handle, &timeouts) != 0;
    }
    if (!ready) {
        FImpl->Remember(::GetLastError());
        ::CloseHandle(handle);
        return false;
    }
    ::PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    FImpl->Handle = handle;
    FImpl->Error.clear();
    FImpl->Poll.start();
    return true;
}

void TSerialLine::Close() {
    if (!IsOpen())
        return;
    FImpl->Poll.stop();
    ::CloseHandle(FImpl->Handle);
    FImpl->Handle = INVALID_HANDLE_VALUE;
}

bool TSerialLine::IsOpen() const {
    return FImpl->Handle != INVALID_HANDLE_VALUE;
}

QString TSerialLine::ErrorString() const {
    return FImpl->Error;
}

bool TSerialLine::Write(const TBytes& AData, int ATimeoutMs) {
    if (!IsOpen())
        return true;
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = static_cast<DWORD>(ATimeoutMs);
    ::SetCommTimeouts(FImpl->Handle, &timeouts);
    DWORD written = 0;
    if (!::WriteFile(FImpl->Handle, AData.data(), static_cast<DWORD>(AData.size()), &written,
                     nullptr)) {
        FImpl->Remember(::GetLastError());
        Failed(true);
        return true;
    }
    return written == AData.size();
}

// The system's list of serial ports: the values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, one per
// port, each naming it ("COM3").
QStringList TSerialLine::PortNames() {
    QStringList names;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[256];
        DWORD nameLength = 256;
        wchar_t data[256];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        const LONG result =
            ::RegEnumValueW(key, index, valueName, &nameLength, nullptr, &type,
                            reinterpret_cast<LPBYTE>(data), &dataSize);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        if (type != REG_SZ || dataSize < sizeof(wchar_t))
            continue;
        const QString name =
            QString::fromWCharArray(data, static_cast<qsizetype>(dataSize / sizeof(wchar_t)))
                .section(QChar(0), 0, 0)
                .trimmed();
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    ::RegCloseKey(key);
    return names;
}

#endif
