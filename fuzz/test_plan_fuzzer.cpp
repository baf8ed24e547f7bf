// A test plan as an engineer writes it by hand, through the plan reader. Whatever the file holds,
// nothing fails hard; a plan that is taken has a name, a product and steps whose limits are
// numbers a check can use; a plan that is refused says why, on a line of the file.
#include "FuzzCheck.h"
#include "TestPlan.h"

#include <QByteArray>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
    const QByteArray text(reinterpret_cast<const char*>(AData), qsizetype(ASize));
    const auto parsed = TTestPlan::Parse(text, QStringLiteral("plan.toml"));
    if (const auto* error = std::get_if<TPlanError>(&parsed)) {
        Check(!error->Reason.isEmpty(), "a refusal says why");
        Check(error->Line >= 0 && error->Line <= text.count('\n') + 1,
              "a refusal names a line of the file");
        return 0;
    }
    const TTestPlan& plan = std::get<TTestPlan>(parsed);
    Check(!plan.Name.isEmpty() && !plan.Products.isEmpty() && !plan.Steps.empty(),
          "a plan taken has a name, a product and steps");
    for (const TPlanStep& step : plan.Steps) {
        Check(std::isfinite(step.Within) && std::isfinite(step.Duration) &&
                  std::isfinite(step.WarmUp) && std::isfinite(step.FanSettle),
              "times are numbers");
        if (step.Kind == TPlanStepKind::Hold)
            Check(step.Duration > 0 && step.WarmUp < step.Duration, "a hold holds after its warm-up");
        else
            Check(step.Within > 0, "a step waits for something");
        for (const auto& range : {step.Coolant, step.Voltage})
            if (range)
                Check(range->Min <= range->Max, "a range goes upwards");
    }
    return 0;
}
