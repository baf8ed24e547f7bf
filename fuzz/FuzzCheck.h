#pragma once

#include <cstdio>
#include <cstdlib>

// A property that failed is a finding like a crash: the fuzzer keeps the input that broke it.
inline void Check(bool ACondition, const char* AProperty) {
    if (ACondition)
        return;
    std::fprintf(stderr, "property violated: %s\n", AProperty);
    std::abort();
}
