/*
 * Builds assertion exceptions whose what() text ends with the file name and line of the failed
 * check.
 */
#include "Assertion.h"

#include <filesystem>

namespace {

std::string WithPosition(const std::string& AMessage, const std::source_location& ALocation) {
    const std::string file = std::filesystem::path(ALocation.file_name()).filename().string();
    return AMessage + " (" + file + ", line " + std::to_string(ALocation.line()) + ")";
}

} // namespace

EAssertionFailed::EAssertionFailed(const std::string& AMessage,
                                   const std::source_location& ALocation)
    : std::logic_error(WithPosition(AMessage, ALocation)), FMessage(AMessage) {}

void Assert(bool ACondition, const char* AMessage, const std::source_location& ALocation) {
    if (!ACondition)
        throw EAssertionFailed(AMessage, ALocation);
}
