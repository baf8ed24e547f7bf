#pragma once

class QTranslator;

// Has Qt's own texts (dialog buttons, file dialogs, message boxes) speak Russian, as the program
// does: loads Qt's Russian translations into ATranslator and installs it in the application.
// False when the machine has none (the Debian package qt6-translations-l10n brings them).
bool InstallRussianQtTexts(QTranslator& ATranslator);
