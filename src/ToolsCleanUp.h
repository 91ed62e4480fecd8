#pragma once
#include "system/Deploy.h"

namespace orv {

// The tools' removal once they are in place, run once, whoever gets there first: the close of
// the main window, the end of the session, the end of the console, the last chance of an error
// nobody handled. Any thread.
void ArmToolsRemoval(const BaseLocations& at);

// RemoveTools for the armed locations, unless that has been done; the commands that still run
// are the caller's to end first (EndCommands).
void RemoveToolsOnce();

// Whether the tools are in place and not yet removed.
bool ToolsRemovalArmed();

}  // namespace orv
