/*
 * Checks that TScopedHook, built with DebugOutput::SetHook and a hook, installs the hook for its
 * own scope and puts back the one it replaced when destroyed. Nested guards therefore unwind in
 * order, and the test leaves no hook behind.
 */
#include "TestGuards.h"
#include "DebugOutput.h"

#include <gtest/gtest.h>

#include <QStringList>

TEST(ScopedHook, PutsBackTheHookItReplacedWhenItGoes) {
    QStringList outer;
    QStringList inner;
    {
        const TScopedHook first(&DebugOutput::SetHook,
                                [&](const QString& ALine) { outer << ALine; });
        DebugOutput::Write("first");
        {
            const TScopedHook second(&DebugOutput::SetHook,
                                     [&](const QString& ALine) { inner << ALine; });
            DebugOutput::Write("second");
        }
        DebugOutput::Write("first again");
    }
    EXPECT_EQ(outer, QStringList({"first", "first again"}));
    EXPECT_EQ(inner, QStringList({"second"}));
    // Before the test no hook was installed, and none is now.
    const DebugOutput::THook left = DebugOutput::SetHook({});
    EXPECT_FALSE(left);
}
