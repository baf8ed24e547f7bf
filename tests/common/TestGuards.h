#pragma once

#include "Utilities.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

// Installed by every test main before any test runs: a test that reaches the real shutdown
// without its own recording hook fails instead of powering the machine off.
inline void InstallTestGuards() {
    TUtils::SetShutdownHook([](const QString&, const QStringList&) {
        ADD_FAILURE() << "a test reached the shutdown command without a recording hook";
    });
}

// Installs a hook or host through its setter, which returns what it replaces, and puts that back
// when it goes, however the test ends:
//     const TScopedHook location(&TLogging::SetChooseLocationHook, scriptedAnswer);
template <typename TValue> class TScopedHook {
public:
    using TSetter = TValue (*)(TValue);

    TScopedHook(TSetter ASetter, std::type_identity_t<TValue> AValue)
        : FSetter(ASetter), FPrevious(ASetter(std::move(AValue))) {}
    ~TScopedHook() { FSetter(std::move(FPrevious)); }

    TScopedHook(const TScopedHook&) = delete;
    TScopedHook& operator=(const TScopedHook&) = delete;

private:
    TSetter FSetter;
    TValue FPrevious;
};
