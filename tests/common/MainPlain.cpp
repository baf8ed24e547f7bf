/*
 * Test runner entry without a Qt application: reads gtest flags, then installs test guards.
 */
#include "TestGuards.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    InstallTestGuards();
    return RUN_ALL_TESTS();
}
