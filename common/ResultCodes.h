#pragma once

// The results of the server's methods, as both programs read them. 0 is success; every other
// code comes with the reason for the operator in Result_Str. EchoString and ReverseString
// answer text instead.
namespace zd::ResultCode {

enum : int
{
    Ok = 0,
    // Refused as sent: no operator logged in on the connection, an unknown operator or member, a
    // right the operator does not hold, a broken rule, a packet that cannot be read, a text the SQL
    // translator does not take, a service this server does not reach.
    Refused = 1,
    // Generic SQL: the database refused or failed the text; nothing changed.
    NotRun = 2,
    // czydl: the login names another client run than the connection's own.
    ForeignRun = 2,
    // Every method but generic SQL: the database failed while the method read or stored its work;
    // nothing was stored.
    NotStored = 3,
    // The password is not the operator's (czydl, Change_Password) or the member's
    // (Check_Member_Pass).
    WrongPassword = 4,
    // czydl: admitted, with a notice for the operator in Result_Str.
    AdmittedWithNotice = 5,
    // Too many wrong passwords for that operator or member: the next try must wait.
    LockedOut = 6,
};

} // namespace zd::ResultCode
