#pragma once

// The system parameter loader of the start-up sequence.
void Load_Xtcs();
