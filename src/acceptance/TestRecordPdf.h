#pragma once

#include "TestRecord.h"

#include <QString>

// The printed test record of one heater ("Протокол испытаний"): A4, in Russian, with the heater's
// identity, the plan's name and SHA-256, the bench and the dates, each step and check with its
// limits and what was measured, the charts with the limits drawn as bands, and the signature
// lines. Needs a graphical application (fonts), not a window.
namespace TestRecordPdf {

// The record as HTML, its charts referred to as "chart:NAME" (tests read the text).
QString Html(const TTestRecord& ARecord);
// Writes the PDF whole or not at all; the reason on failure.
bool Write(const TTestRecord& ARecord, const QString& APath, QString* AError);

} // namespace TestRecordPdf
