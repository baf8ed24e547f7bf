/*
 * Checks that SetMainForm installs a form and returns the one it replaced, which lets a caller put
 * back the earlier form. A form whose overrides do nothing stands in, and the test ends by
 * reinstalling the form it found.
 */
#include "MainForm.h"

#include <gtest/gtest.h>

namespace {
class TSilentForm : public IMainForm {
public:
    void UpdateProgramStatus(const QString&, TAlphaColor) override {}
    QLabel* ProgramStatusLabel() const override { return nullptr; }
    QWidget* SidebarBackground() const override { return nullptr; }
    std::optional<TDisplayMode> DisplayMode() const override { return std::nullopt; }
};
} // namespace

TEST(MainForm, InstallingReturnsTheFormItReplaces) {
    TSilentForm first;
    TSilentForm second;
    IMainForm* const before = SetMainForm(&first);
    EXPECT_EQ(MainForm(), &first);
    EXPECT_EQ(SetMainForm(&second), &first);
    EXPECT_EQ(SetMainForm(before), &second);
    EXPECT_EQ(MainForm(), before);
}
