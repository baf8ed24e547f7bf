#include "SerialLine.h"

void TSerialLine::Received(const TBytes& AData) {
    if (FOnReceived)
        FOnReceived(AData);
}

// A pulled adapter keeps failing on every poll: the first failure is told and closes the port,
// so that reopening is left to the owner.
void TSerialLine::Failed(bool AWriting) {
    if (!IsOpen())
        return;
    const QString reason = ErrorString();
    Close();
    if (FOnFailed)
        FOnFailed(AWriting, reason);
}
