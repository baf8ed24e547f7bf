// The log settings file beside the program, as raw bytes: a log reads it when it is made.
// Whatever it holds, the remembered folder is none, or one that exists.
#include "FuzzCheck.h"
#include "FuzzFolder.h"
#include "Logging.h"

#include <QCoreApplication>
#include <QFileInfo>

extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv) {
    static QCoreApplication application(*AArgc, *AArgv);
    TLogging::SetDefaultAppPathForTests(TFuzzFolder::Path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
    TFuzzFolder::Write(QStringLiteral("LoggingSettings.ini"), AData, ASize);
    // A memory log writes no file, wherever the settings point.
    const std::unique_ptr<TLogging> log = TLogging::CreateMemoryOnly(115, 1234567);
    const QString remembered = log->LastUsedPath();
    Check(remembered.isEmpty() || QFileInfo(remembered).isDir(),
          "the remembered folder is none or one that exists");
    return 0;
}
