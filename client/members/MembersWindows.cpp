#include "client/members/MembersWindows.h"

void registerMembersWindows() {}
