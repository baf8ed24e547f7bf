#include "TestPlan.h"
#include "QStringPrinter.h"

#include <QCryptographicHash>
#include <QDir>

#include <gtest/gtest.h>

namespace {

const char* const Header = "name = \"Стенд\"\nproducts = [\"30QZ\"]\n";

// A plan text paired with the exact error text Parse must return for it.
struct TRefusedPlan {
    const char* Text;
    const char* Expected;
};

} // namespace

// The plans shipped as examples are plans the program takes, each with its steps in order.
TEST(TestPlan, ShippedExamplesAreTaken) {
    // OVRIX_PLANS is a path macro defined at build time; QDir::Files keeps subfolders out of the
    // list.
    const QDir plans(QStringLiteral(OVRIX_PLANS));
    const QStringList files = plans.entryList({QStringLiteral("*.toml")}, QDir::Files);
    // Without this, an empty folder would let the loop below pass without checking anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        const auto loaded = TTestPlan::Load(plans.filePath(name));
        // The streamed message is built only when the assertion fails, so std::get on the error
        // alternative runs only when an error is actually held.
        ASSERT_TRUE(std::holds_alternative<TTestPlan>(loaded))
            << std::get<TPlanError>(loaded).Text().toStdString();
        const TTestPlan& plan = std::get<TTestPlan>(loaded);
        EXPECT_FALSE(plan.Name.isEmpty()) << name.toStdString();
        std::vector<TPlanStepKind> kinds;
        for (const TPlanStep& step : plan.Steps)
            kinds.push_back(step.Kind);
        // Every shipped example must have exactly these six kinds in exactly this order.
        EXPECT_EQ(kinds, (std::vector{TPlanStepKind::WaitStream, TPlanStepKind::PumpOn,
                                      TPlanStepKind::PumpOff, TPlanStepKind::Start,
                                      TPlanStepKind::Hold, TPlanStepKind::Stop}))
            << name.toStdString();
        // A SHA-256 digest is 32 bytes, which is 64 hex digits.
        EXPECT_EQ(plan.Sha256.size(), 64);
    }
}

TEST(TestPlan, ReadsLimitsLinesAndTheFileHash) {
    const QByteArray text = QByteArray(Header) +
                            "allowed-faults = [15]\n"
                            "\n"
                            "[[steps]]\n"
                            "step = \"hold\"\n"
                            "duration = 120\n"
                            "warm-up = 30.5\n"
                            "coolant = [-10, 85]\n"
                            "voltage = [11.5, 14]\n"
                            "flame-above = 150\n";
    const auto parsed = TTestPlan::Parse(text, QStringLiteral("p.toml"));
    ASSERT_TRUE(std::holds_alternative<TTestPlan>(parsed))
        << std::get<TPlanError>(parsed).Text().toStdString();
    const TTestPlan& plan = std::get<TTestPlan>(parsed);
    EXPECT_EQ(plan.Name, QStringLiteral("Стенд"));
    EXPECT_EQ(plan.Products, QStringList{QStringLiteral("30QZ")});
    EXPECT_TRUE(plan.AppliesTo(QStringLiteral("30QZ")));
    EXPECT_FALSE(plan.AppliesTo(QStringLiteral("35QZ")));
    ASSERT_EQ(plan.Steps.size(), 1u);
    const TPlanStep& hold = plan.Steps[0];
    // A step's Line is the line of its [[steps]] header, 5 here, not the line of its step key.
    EXPECT_EQ(hold.Line, 5);
    EXPECT_EQ(hold.Duration, 120);
    // Fractional seconds are kept as written.
    EXPECT_EQ(hold.WarmUp, 30.5);
    ASSERT_TRUE(hold.Coolant && hold.Voltage && hold.FlameAbove);
    EXPECT_EQ(hold.Coolant->Min, -10);
    EXPECT_EQ(hold.Voltage->Max, 14);
    // Coolant, Voltage, FlameAbove and FanTolerance are optional values: a key absent from the
    // step leaves them empty.
    EXPECT_FALSE(hold.FanTolerance) << "a limit left out is not checked";
    // The plan-level allowed-faults list is read into each step's AllowedFaults.
    EXPECT_EQ(hold.AllowedFaults, std::vector<int>{15});
    // The same plan with one byte changed is another plan.
    EXPECT_EQ(plan.Sha256, QString::fromLatin1(QCryptographicHash::hash(
                                                   text, QCryptographicHash::Sha256)
                                                   .toHex()));
}

// A plan that cannot be run as written is refused with its file, line and reason, before any
// heater is touched.
TEST(TestPlan, RefusesWhatItCannotRunWithTheLine) {
    // Each message starts with the file name, then the line when one applies. Errors about the
    // whole file, such as a missing name or no steps, carry no line. A missing key points at its
    // step's [[steps]] line (3), and a bad value points at its own key's line (5 or 6).
    const TRefusedPlan cases[] = {
        {"name = \"x\"\nproducts = [\"30QZ\"\n",
         "p.toml:2: не TOML: Error while parsing array: encountered end-of-file"},
        {"products = [\"30QZ\"]\n[[steps]]\nstep = \"stop\"\nwithin = 5\n",
         "p.toml: план: не задано «name» (название плана)"},
        {"name = \"x\"\nproducts = [\"31QZ\"]\n[[steps]]\nstep = \"stop\"\nwithin = 5\n",
         "p.toml:2: план: неизвестное изделие «31QZ»; допустимо: 30QZ, 30QZ KOVA, 35QZ"},
        {"name = \"x\"\nproducts = [\"30QZ\"]\n",
         "p.toml: план: нет шагов; каждый шаг — таблица [[steps]]"},
        {"name = \"x\"\nproducts = [\"30QZ\"]\n[[steps]]\nstep = \"warm\"\nwithin = 5\n",
         "p.toml:4: шаг 1: неизвестный шаг «warm»; допустимо: wait-stream, start, hold, "
         "pump-on, pump-off, stop"},
        {"name = \"x\"\nproducts = [\"30QZ\"]\n[[steps]]\nstep = \"hold\"\nduration = 60\n"
         "coolant-max = 90\n",
         "p.toml:6: шаг 1 (hold): неизвестное значение «coolant-max»"},
        {"name = \"x\"\nproducts = [\"30QZ\"]\n[[steps]]\nstep = \"start\"\n",
         "p.toml:3: шаг 1 (start): не задано «within»"},
        {"name = \"x\"\nproducts = [\"30QZ\"]\n[[steps]]\nstep = \"start\"\nwithin = \"60\"\n",
         "p.toml:5: шаг 1 (start): «within» должно быть неотрицательным числом"},
        {"name = \"x\"\nproducts = [\"30QZ\"]\n[[steps]]\nstep = \"hold\"\nduration = 60\n"
         "voltage = [28, 22]\n",
         "p.toml:6: шаг 1 (hold): «voltage» должно быть парой чисел [от, до], от ≤ до"},
        {"name = \"x\"\nproducts = [\"30QZ\"]\n[[steps]]\nstep = \"hold\"\nduration = 60\n"
         "warm-up = 60\n",
         "p.toml:6: шаг 1 (hold): «warm-up» должно быть меньше «duration»"},
        {"name = \"x\"\nproducts = [\"30QZ\"]\nallowed-faults = [0]\n[[steps]]\nstep = \"stop\"\n"
         "within = 5\n",
         "p.toml:3: план: код неисправности в «allowed-faults» — целое число от 1 до 255"},
        {"name = \"x\"\nproducts = [\"30QZ\"]\nspeed = 3\n[[steps]]\nstep = \"stop\"\nwithin = 5\n",
         "p.toml:3: план: неизвестное значение «speed»"},
        // Russian where only Latin letters may stand: refused, never misread.
        {"name = \"x\"\nпродукты = [\"30QZ\"]\n",
         "p.toml:2: не TOML: Error while parsing root table: expected keys, tables, whitespace or "
         "comments, saw 'п'"},
    };
    for (const TRefusedPlan& plan : cases) {
        const auto parsed = TTestPlan::Parse(QByteArray(plan.Text), QStringLiteral("p.toml"));
        // Every case must be refused; the offending text is printed on failure.
        ASSERT_TRUE(std::holds_alternative<TPlanError>(parsed)) << plan.Text;
        EXPECT_EQ(std::get<TPlanError>(parsed).Text(), QString::fromUtf8(plan.Expected))
            << plan.Text;
    }
}

TEST(TestPlan, AFileThatCannotBeReadIsRefusedAsAWhole) {
    // The folder does not exist, so the file cannot be opened and no parsing takes place.
    const auto loaded = TTestPlan::Load(QStringLiteral("/nonexistent/plan.toml"));
    ASSERT_TRUE(std::holds_alternative<TPlanError>(loaded));
    EXPECT_EQ(std::get<TPlanError>(loaded).Line, 0);
    EXPECT_TRUE(std::get<TPlanError>(loaded).Text().startsWith(
        QStringLiteral("/nonexistent/plan.toml: не читается: ")));
}
