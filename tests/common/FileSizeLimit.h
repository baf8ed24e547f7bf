#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, no file of this process may grow beyond ABytes: a write past that size fails
// (EFBIG) instead of raising SIGXFSZ, which is ignored meanwhile. The limit applies to root too.
// Both the limit and the signal's disposition are restored when it goes.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t ABytes) {
        if (getrlimit(RLIMIT_FSIZE, &FPreviousLimit) != 0)
            return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        if (sigaction(SIGXFSZ, &ignore, &FPreviousAction) != 0)
            return;
        FSignalIgnored = true;
        rlimit limit = FPreviousLimit;
        limit.rlim_cur = ABytes;
        FActive = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }

    ~TFileSizeLimit() {
        if (FActive)
            setrlimit(RLIMIT_FSIZE, &FPreviousLimit);
        if (FSignalIgnored)
            sigaction(SIGXFSZ, &FPreviousAction, nullptr);
    }

    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    bool Active() const { return FActive; }

private:
    rlimit FPreviousLimit{};
    struct sigaction FPreviousAction {};
    bool FSignalIgnored{false};
    bool FActive{false};
};
