#pragma once

#include "server/methods/ledger/Actor.h"

#include <initializer_list>
#include <utility>

namespace zd::server {

// A right the client checks before it opens a window: its group and 1-based position.
using Right = std::pair<RightGroup, int>;

// The rights under which the client opens the windows that save master data, checked again on
// the server for each method those windows call.
namespace rights {

inline constexpr Right kServiceSettings{RightGroup::Basic_Settings, 1};
inline constexpr Right kProductSettings{RightGroup::Basic_Settings, 2};
inline constexpr Right kPackageSettings{RightGroup::Basic_Settings, 3};
inline constexpr Right kCardTypeSettings{RightGroup::Basic_Settings, 4};
inline constexpr Right kCommissionSettings{RightGroup::Basic_Settings, 5};
inline constexpr Right kPromotionSettings{RightGroup::Basic_Settings, 6};
inline constexpr Right kStaffSettings{RightGroup::Basic_Settings, 7};
inline constexpr Right kOperatorSettings{RightGroup::Basic_Settings, 8};
inline constexpr Right kBranchSettings{RightGroup::Basic_Settings, 10};
// The member editor adds a card type or an employee on the spot while registering a member, from
// the member list and the prospective members (Member 1) or from the desk (M_Consume 1).
inline constexpr Right kAddMember{RightGroup::Member, 1};
inline constexpr Right kDeskAddMember{RightGroup::M_Consume, 1};
// The member list's imports.
inline constexpr Right kImportMembers{RightGroup::Member, 6};
// The package purchase (M_Consume 10 on the desk), the refund (11) and the repayment (12) are
// also opened from the payments window (Member 8).
inline constexpr Right kDeskBuyPackage{RightGroup::M_Consume, 10};
inline constexpr Right kDeskRefundPackage{RightGroup::M_Consume, 11};
inline constexpr Right kDeskRepay{RightGroup::M_Consume, 12};
inline constexpr Right kPaymentsWindow{RightGroup::Member, 8};

} // namespace rights

// Refusal unless the session's operator holds one of `anyOf`.
inline void requireRight(DedicatedCall& call, std::initializer_list<Right> anyOf)
{
    actorOf(call).requireAny(anyOf);
}

} // namespace zd::server
