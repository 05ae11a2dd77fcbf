#pragma once

// Registers the windows and section frames of this area with the window table.
void registerMembersWindows();
