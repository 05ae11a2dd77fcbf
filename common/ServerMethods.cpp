/*
 * Expands the method list twice at compile time, into one parameter array per method and then into
 * the table that points at them; the build fails if an entry's position differs from its id.
 */
#include "common/ServerMethods.h"

namespace zd {

namespace {

using namespace method_list;
using enum ParamKind;

// At namespace scope, so that the table's spans stay valid for the whole run.
#define ZD_METHOD_PARAMS(name, result, ...) constexpr MethodParam name##Params[] = {__VA_ARGS__};
ZD_SERVER_METHODS(ZD_METHOD_PARAMS)
#undef ZD_METHOD_PARAMS

constexpr std::array<MethodDecl, kMethodCount> kMethods = {{
#define ZD_METHOD_DECL(name, result, ...) {MethodId::name, #name, ResultKind::result, name##Params},
    ZD_SERVER_METHODS(ZD_METHOD_DECL)
#undef ZD_METHOD_DECL
}};

constexpr bool inIdOrder()
{
    for (std::size_t i = 0; i < kMethods.size(); ++i)
        if (std::size_t(kMethods[i].id) != i)
            return false;
    return true;
}
static_assert(inIdOrder());

} // namespace

const std::array<MethodDecl, kMethodCount>& serverMethods()
{
    return kMethods;
}

} // namespace zd
