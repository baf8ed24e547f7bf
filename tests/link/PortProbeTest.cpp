/*
 * Checks that TUtils::IsComPortAvailiable sees a simulated heater port as free, as taken while a
 * connected TAdapterUART holds it, and as absent once the simulated device drops it.
 */
#include "Adapter.UART.h"
#include "LinkTestSupport.h"
#include "Utilities.h"

#include <gtest/gtest.h>

TEST(PortProbe, SeesWhetherTheProgramHoldsTheHeatersPort) {
    TSimulatedPort heater;
    ASSERT_TRUE(heater.Start());
    EXPECT_TRUE(TUtils::IsComPortAvailiable(heater.Path()));
    {
        TAdapterUART adapter(heater.Path(), 9600);
        adapter.Connect();
        ASSERT_TRUE(adapter.Connected());
        EXPECT_FALSE(TUtils::IsComPortAvailiable(heater.Path()));
    }
    // Leaving the block destroys the adapter, and the port must count as free after that.
    EXPECT_TRUE(TUtils::IsComPortAvailiable(heater.Path())) << "free again once closed";

    heater.Heater->DropPort(60000);
    EXPECT_FALSE(TUtils::IsComPortAvailiable(heater.Path())) << "a pulled port is not there";
}
