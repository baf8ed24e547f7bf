/*
 * Holds the installed window as one global pointer, swapped by SetMainForm.
 */
#include "MainForm.h"

namespace {
IMainForm* installedForm = nullptr;
}

IMainForm* MainForm() {
    return installedForm;
}

IMainForm* SetMainForm(IMainForm* AForm) {
    IMainForm* previous = installedForm;
    installedForm = AForm;
    return previous;
}
