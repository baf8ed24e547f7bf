#pragma once

#include "Adapter.h"

// Serial adapter that hands every batch of received bytes to its owner unchanged.
class TAdapterUART : public TAdapter {
public:
    using TResponseReceivedEvent = std::function<void(const TBytes& ARawData)>;

    using TAdapter::TAdapter;

    void ProcessReceivedData(const TBytes& ARawData) override;
    void Send(const TBytes& ARequest) override;

    const TResponseReceivedEvent& OnResponseReceived() const { return FOnResponseReceived; }
    void SetOnResponseReceived(TResponseReceivedEvent AHandler) {
        FOnResponseReceived = std::move(AHandler);
    }

private:
    TResponseReceivedEvent FOnResponseReceived;
};
