#include "client/core/SysParameters.h"

#include "client/core/U_Public.h"
#include "platform/ui/HourglassGuard.h"

void Load_Xtcs()
{
    zd::HourglassGuard hourglass;
    Xtcsh_Hydq();
    SetDateFormat();
}
