/*
 * Keeps one hook set, built on the first call and shared afterwards.
 */
#include "client/members/MemberEditorHooks.h"

MemberEditorHooks& memberEditorHooks()
{
    static MemberEditorHooks hooks;
    return hooks;
}
