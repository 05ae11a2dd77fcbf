/*
 * Hands one dispatcher in turn to the seven registration functions of the members area, so that
 * each part adds its handlers.
 */
#include "server/methods/members/MembersMethods.h"

#include "server/methods/Dispatcher.h"

namespace zd::server {

void registerMembersMethods(Dispatcher& d)
{
    registerMemberPassMethods(d);
    registerMemberRecordMethods(d);
    registerMemberPackageMethods(d);
    registerMemberPointsMethods(d);
    registerMemberPhotoMethods(d);
    registerMemberCardMethods(d);
    registerMemberImportMethods(d);
}

} // namespace zd::server
