/*
 * Hands received bytes unchanged to the handler, if one is set, and writes requests straight to
 * the port.
 */
#include "Adapter.UART.h"

void TAdapterUART::ProcessReceivedData(const TBytes& ARawData) {
    if (FOnResponseReceived)
        FOnResponseReceived(ARawData);
}

void TAdapterUART::Send(const TBytes& ARequest) {
    WriteToPort(ARequest);
}
