#pragma once

#include "ParamsDiff.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

// Field by field, where a value that is not a number equals another one: a codec that decodes
// the same bytes twice stores the same NaN, which == would call different.
template <typename T> bool SameValue(const T& A, const T& B) {
    if constexpr (std::is_floating_point_v<T>)
        return A == B || (std::isnan(A) && std::isnan(B));
    else
        return A == B;
}

// Prints the fields that differ, for the report of a failed check.
inline bool SameParams(const TParams& A, const TParams& B) {
    bool same = true;
#define OVRIX_SAME_FIELD(Field)                                                                    \
    if (!SameValue(A.Field, B.Field)) {                                                            \
        std::fprintf(stderr, "field %s differs\n", #Field);                                        \
        same = false;                                                                              \
    }
    OVRIX_PARAMS_FIELDS(OVRIX_SAME_FIELD)
#undef OVRIX_SAME_FIELD
    return same;
}
