#pragma once

#include <QString>

#include <functional>

// The program's debug-output channel: takes one line of text and has no other effect.
// Without an installed hook the line goes to Qt's debug log.
namespace DebugOutput {

using THook = std::function<void(const QString&)>;

// Installs AHook as the receiver of every line and returns the hook it replaces; an empty hook
// restores the debug log.
THook SetHook(THook AHook);

void Write(const QString& ALine);

} // namespace DebugOutput
