#pragma once

// Registers the login window and the administration windows: the operator list "N27", the
// password change "N36" and the system parameters "N38".
void registerAdminWindows();
