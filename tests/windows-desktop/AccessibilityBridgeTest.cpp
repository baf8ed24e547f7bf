#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <windows.h>

// The window on Windows' own platform plugin, as a screen reader meets it: asked for its UI
// Automation provider, the window answers with one and Qt's accessibility comes alive.

namespace {
// What a UI Automation client sends a window for its root element (UiaRootObjectId).
constexpr LPARAM UiaRootObject = -25;
} // namespace

TEST(AccessibilityBridge, AWindowAnswersAScreenReadersRequest) {
    ASSERT_EQ(QGuiApplication::platformName(), "windows");
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Открыть"), &window);
    button->setAccessibleName(QStringLiteral("Открыть порт"));
    column->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A screen reader asks from outside the window's thread, which answers from its event loop.
    const auto handle = reinterpret_cast<HWND>(window.winId());
    DWORD_PTR answer = 0;
    LRESULT delivered = 0;
    std::atomic<bool> asked{false};
    std::thread reader([&] {
        delivered = ::SendMessageTimeoutW(handle, WM_GETOBJECT, 0, UiaRootObject, SMTO_NORMAL,
                                          10000, &answer);
        asked = true;
    });
    const bool answered = QTest::qWaitFor([&] { return asked.load(); }, 15000);
    reader.join();
    ASSERT_TRUE(answered);
    ASSERT_NE(delivered, 0) << "the window did not take the request";
    EXPECT_NE(answer, 0u) << "no UI Automation provider";
    EXPECT_TRUE(QAccessible::isActive()) << "the request did not wake Qt's accessibility";
    const QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), "Открыть порт");
}

// On the native platform, in a display of its own (windows/check.sh runs it under xvfb-run).
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "windows");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
