#pragma once

#include <QtGlobal>

// The SMS gateway's protocol, shared by the client backend and the simulator.
//
// TLS over TCP. Each request is one frame (4-byte big-endian length, one CBOR map) and gets one
// answer frame; the client closes the connection after the answer. Texts of the shop (account,
// password, message, numbers, reasons) travel as CBOR byte strings holding GBK.
//
// Requests: {"op": <op>, "session": <bytes>, ...}; "login" carries "account" and "password" and
// needs no session. Answers: {"code": <integer>, ...} with the gateway's result code:
//   login     -> "session" when the code is 0
//   balance   -> "balance" (tenths of a message)
//   check     "text"                      -> "reason" when refused
//   password  "password"
//   send      "numbers" [bytes], "text"   -> "failed" [bytes]
//   logout
// A request with an unknown or expired session is answered with the not-logged-in code.
namespace zd::sms {

inline constexpr quint16 kDefaultPort = 9902;
// Far above any message the shop sends; a larger frame closes the connection.
inline constexpr qint64 kFrameLimit = 1024 * 1024;

inline constexpr char kOp[] = "op";
inline constexpr char kCode[] = "code";
inline constexpr char kSession[] = "session";
inline constexpr char kAccount[] = "account";
inline constexpr char kPassword[] = "password";
inline constexpr char kBalance[] = "balance";
inline constexpr char kText[] = "text";
inline constexpr char kReason[] = "reason";
inline constexpr char kNumbers[] = "numbers";
inline constexpr char kFailed[] = "failed";

inline constexpr char kOpLogin[] = "login";
inline constexpr char kOpLogout[] = "logout";
inline constexpr char kOpBalance[] = "balance";
inline constexpr char kOpCheck[] = "check";
inline constexpr char kOpPassword[] = "password";
inline constexpr char kOpSend[] = "send";

} // namespace zd::sms
