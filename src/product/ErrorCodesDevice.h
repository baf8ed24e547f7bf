#pragma once

#include <QString>

#include <cstdint>

// A device fault code with the three texts the user reads about it: what the fault is, what
// usually causes it and what to do.
struct TErrorInfo {
    std::int32_t Code = 0;
    QString Description;
    QString Comment;
    QString Solution;
};

// Looks a fault code up in the catalogue built into the program. A code the catalogue does not
// know gets the "unknown fault" texts; Code is always the code asked for.
TErrorInfo GetErrorInfo(std::int32_t ACode);
