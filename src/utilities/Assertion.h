#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

// Raised when a precondition of a frame builder does not hold; carries the fixed English text
// and the source position of the check.
class EAssertionFailed : public std::logic_error {
public:
    EAssertionFailed(const std::string& AMessage, const std::source_location& ALocation);

    // The fixed text alone, without the source position.
    const std::string& Message() const { return FMessage; }

private:
    std::string FMessage;
};

// Raises EAssertionFailed with AMessage when ACondition is false.
void Assert(bool ACondition, const char* AMessage,
            const std::source_location& ALocation = std::source_location::current());
