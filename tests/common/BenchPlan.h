#pragma once

#include <QByteArray>

// A short test plan that a healthy virtual heater passes in about 70 of its seconds, with a check
// of every kind; the wait for the stream is long enough for the real request cycle.
inline const QByteArray BenchPlanText = R"(name = "Проверка на стенде"
products = ["30QZ"]

[[steps]]
step = "wait-stream"
within = 300

[[steps]]
step = "pump-on"
within = 5

[[steps]]
step = "pump-off"
within = 5

[[steps]]
step = "start"
within = 40

[[steps]]
step = "hold"
duration = 30
warm-up = 10
coolant = [30, 95]
warm-up-rise = 30
voltage = [22, 28]
fan-tolerance = 10
fan-settle = 5
flame-above = 150
overheat-margin = 10

[[steps]]
step = "stop"
within = 40
)";
