/*
 * Holds the one shared ClientHooks object, created on first use with its hooks empty.
 */
#include "client/core/ClientHooks.h"

ClientHooks& clientHooks()
{
    static ClientHooks hooks;
    return hooks;
}
