#pragma once

#include <QString>
#include <array>

namespace zd::server {

class DedicatedCall;

// The six rights strings of an operator row, in the columns' order.
enum class RightGroup
{
    M_Consume,
    Member,
    Report,
    Stock,
    Basic_Settings,
    System,
};

// The operator czydl admitted on the connection, read from his row at the call: the branch
// every record he writes carries and the rights the server checks again.
struct Actor
{
    QString name;
    QString chainId;
    // The branch's current name (the operator row's copy when the branch row is gone).
    QString chainName;
    std::array<QString, 6> rights;

    // The client's rule: a '0' at the 1-based position refuses, a position past the end of the
    // string allows, and "admin" holds every right.
    bool may(RightGroup group, int position) const;
    // Branch "01": he may book for another branch where a window lets him choose.
    bool isHeadOffice() const { return chainId == QLatin1String("01"); }
    // Refusal with `refusal` unless he may; "您没有权限操作该功能！" when none is given.
    void require(RightGroup group, int position, const QString& refusal = {}) const;
    // Refusal unless one of the rights allows: each window that books through a method is
    // opened under a right of its own.
    void requireAny(std::initializer_list<std::pair<RightGroup, int>> anyOf) const;
};

// The session's operator; Refusal "当前操作员已不存在，请重新登录！" when his row is gone.
Actor actorOf(DedicatedCall& call);

} // namespace zd::server
