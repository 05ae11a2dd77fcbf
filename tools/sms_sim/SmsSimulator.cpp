/*
 * Imitates a text message service that speaks framed CBOR over TLS, with accounts, sessions and
 * balances held in memory. serve cuts the byte stream into requests and handle routes them; login
 * trades a name and password for a random token, and later requests find their account by looking
 * that token up in m_sessions. send charges the account and may refuse numbers, as set up through
 * control. Requests take effect as soon as they are read; m_delayMs holds back just the answer.
 */
#include "tools/sms_sim/SmsSimulator.h"

#include "platform/data/GbkText.h"
#include "platform/devices/SmsGateway.h"
#include "platform/devices/SmsProtocol.h"
#include "platform/wire/Frame.h"

#include <QCborArray>
#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

namespace {

using namespace zd;

// What one message costs, in tenths.
constexpr qint64 kMessageCost = 10;
constexpr int kHandshakeTimeoutMs = 5000;

QCborMap answer(int code)
{
    QCborMap map;
    map.insert(QLatin1String(sms::kCode), code);
    return map;
}

// A missing key or a value of another type gives an empty array, so callers need no separate test
// for it.
QByteArray bytesOf(const QCborMap& request, const char* key)
{
    return request.value(QLatin1String(key)).toByteArray();
}

// Journal fields are GBK; the separators cannot occur as GBK trail bytes, so escaping byte by
// byte keeps every Chinese character intact.
QByteArray escaped(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (const char c : field) {
        switch (c) {
        // The backslash is doubled so that the journal can be read back: a tab is written as \t,
        // while a backslash followed by the letter t becomes \\t.
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool isNumber(const QByteArray& number)
{
    if (number.isEmpty() || number.size() > 20) {
        return false;
    }
    for (const char c : number) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

SmsSimulator::SmsSimulator(QObject* parent) : QObject(parent), m_server(new QSslServer(this))
{
    m_server->setHandshakeTimeout(kHandshakeTimeoutMs);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &SmsSimulator::accept);
}

void SmsSimulator::setBalance(const QByteArray& name, qint64 tenths)
{
    // Uses find rather than operator[], which would create an account for an unknown name; such a
    // name is ignored.
    const auto it = m_accounts.find(name);
    if (it != m_accounts.end()) {
        it->balance = tenths;
    }
}

bool SmsSimulator::openJournal(const QString& path)
{
    m_journal.setFileName(path);
    return m_journal.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool SmsSimulator::listen(const QString& address, quint16 port)
{
    m_server->setSslConfiguration(m_tls);
    return m_server->listen(QHostAddress(address), port);
}

quint16 SmsSimulator::port() const
{
    return m_server->serverPort();
}

bool SmsSimulator::control(const QString& line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        return false;
    }
    const QString& command = words.first();
    bool ok = true;
    if (command == u"forget-sessions" && words.size() == 1) {
        forgetSessions();
    } else if (command == u"balance" && words.size() == 3) {
        // Accounts are looked up by their name's bytes, in GBK, so the typed name is converted
        // first.
        setBalance(toGbk(words[1]), words[2].toLongLong(&ok));
    } else if (command == u"ban" && words.size() == 2) {
        ban(words[1]);
    } else if (command == u"fail" && words.size() == 2) {
        failNumber(words[1].toLatin1());
    } else if (command == u"clear-fails" && words.size() == 1) {
        clearFailingNumbers();
    } else if (command == u"send-result" && words.size() == 2) {
        if (words[1] == u"off") {
            forceSendResult(std::nullopt);
        } else {
            forceSendResult(words[1].toInt(&ok));
        }
    } else if (command == u"delay" && words.size() == 2) {
        setAnswerDelay(words[1].toInt(&ok));
    } else {
        return false;
    }
    return ok;
}

void SmsSimulator::accept()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        serve(socket);
    }
}

void SmsSimulator::serve(QTcpSocket* socket)
{
    // One decoder per connection keeps a half-received frame until the next readyRead. It has no
    // QObject parent, so the socket's destroyed signal frees it.
    auto* decoder = new FrameDecoder(sms::kFrameLimit);
    connect(socket, &QObject::destroyed, socket, [decoder] { delete decoder; });
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QIODevice::readyRead, this, [this, socket, decoder] {
        decoder->append(socket->readAll());
        QCborMap request;
        // One read can bring several requests, so frames are taken until the decoder needs more
        // bytes or finds an error. The connection stays open for further requests.
        for (;;) {
            const FrameDecoder::Status status = decoder->take(&request);
            if (status == FrameDecoder::Status::Error) {
                socket->abort();
                return;
            }
            if (status == FrameDecoder::Status::NeedMore) {
                return;
            }
            // Handled before the delay starts, so a send has already changed the balance even if
            // the client hangs up before its answer.
            const std::optional<QByteArray> frame = encodeFrame(handle(request), sms::kFrameLimit);
            QPointer<QTcpSocket> target(socket);
            QTimer::singleShot(m_delayMs, this, [target, frame] {
                if (target && frame) {
                    target->write(*frame);
                }
            });
        }
    });
}

std::optional<QByteArray> SmsSimulator::accountOf(const QCborMap& request) const
{
    const auto it = m_sessions.constFind(bytesOf(request, sms::kSession));
    if (it == m_sessions.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

QCborMap SmsSimulator::handle(const QCborMap& request)
{
    const QString op = request.value(QLatin1String(sms::kOp)).toString();
    if (op == QLatin1String(sms::kOpLogin)) {
        return login(request);
    }
    const std::optional<QByteArray> account = accountOf(request);
    const QByteArray name = account.value_or(QByteArray());
    // Passed on before the session test, because send reports a missing session with a code of its
    // own, SendNotLoggedIn instead of NotLoggedIn.
    if (op == QLatin1String(sms::kOpSend)) {
        return send(name, request);
    }
    if (!account) {
        journal({op.toLatin1(), name, QByteArray::number(SmsCode::NotLoggedIn)});
        return answer(SmsCode::NotLoggedIn);
    }
    if (op == QLatin1String(sms::kOpLogout)) {
        // Ends this one session; other logins of the same account have their own tokens.
        m_sessions.remove(bytesOf(request, sms::kSession));
        journal({op.toLatin1(), name, "0"});
        return answer(SmsCode::Ok);
    }
    if (op == QLatin1String(sms::kOpBalance)) {
        const qint64 balance = m_accounts.value(name).balance;
        journal({op.toLatin1(), name, "0", QByteArray::number(balance)});
        QCborMap map = answer(SmsCode::Ok);
        map.insert(QLatin1String(sms::kBalance), balance);
        return map;
    }
    if (op == QLatin1String(sms::kOpCheck)) {
        return check(name, bytesOf(request, sms::kText));
    }
    if (op == QLatin1String(sms::kOpPassword)) {
        const QByteArray password = bytesOf(request, sms::kPassword);
        // An empty or missing password is refused and the old one stays. Open sessions remain
        // valid after a change.
        const int code = password.isEmpty() ? SmsCode::DataError : SmsCode::Ok;
        if (code == SmsCode::Ok) {
            m_accounts[name].password = password;
        }
        journal({op.toLatin1(), name, QByteArray::number(code)}); // never the password
        return answer(code);
    }
    journal({op.toLatin1(), name, QByteArray::number(SmsCode::DataError)});
    return answer(SmsCode::DataError);
}

QCborMap SmsSimulator::login(const QCborMap& request)
{
    const QByteArray name = bytesOf(request, sms::kAccount);
    const auto it = m_accounts.constFind(name);
    int code = SmsCode::Ok;
    if (it == m_accounts.constEnd()) {
        code = SmsCode::NoSuchAccount;
    } else if (it->password != bytesOf(request, sms::kPassword)) {
        code = SmsCode::WrongPassword;
    }
    journal({sms::kOpLogin, name, QByteArray::number(code)});
    QCborMap map = answer(code);
    if (code == SmsCode::Ok) {
        // 16 random bytes, filled as 4 words of 4 bytes from the system generator. The two sizes
        // must match, because the array starts uninitialized.
        QByteArray token(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), 4);
        m_sessions.insert(token, name);
        map.insert(QLatin1String(sms::kSession), token);
    }
    return map;
}

QString SmsSimulator::bannedWordIn(const QByteArray& text) const
{
    // Compared as decoded text, because in raw GBK the second byte of one character and the first
    // of the next could look like a banned word.
    const QString decoded = fromGbk(text);
    for (const QString& word : m_banned) {
        if (decoded.contains(word)) {
            return word;
        }
    }
    return {};
}

QCborMap SmsSimulator::check(const QByteArray& account, const QByteArray& text)
{
    const QString word = bannedWordIn(text);
    const int code = word.isEmpty() ? SmsCode::Ok : SmsCode::InvalidContent;
    journal({sms::kOpCheck, account, QByteArray::number(code), text});
    QCborMap map = answer(code);
    if (!word.isEmpty()) {
        map.insert(QLatin1String(sms::kReason), toGbk(QStringLiteral("短信内容含有违禁词(") + word + u')'));
    }
    return map;
}

QCborMap SmsSimulator::send(const QByteArray& account, const QCborMap& request)
{
    const QByteArray text = bytesOf(request, sms::kText);
    QList<QByteArray> numbers;
    for (const QCborValue& number : request.value(QLatin1String(sms::kNumbers)).toArray()) {
        // An entry that is not a byte string becomes an empty array, which isNumber rejects, so
        // the whole request ends in BadFormat.
        numbers.append(number.toByteArray());
    }
    QList<QByteArray> failed;
    int code = SmsCode::Ok;
    // The first test that applies decides the code, so their order matters: a forced result still
    // needs a session, valid numbers and a text, but it goes before the banned words and charges
    // nothing.
    if (!m_sessions.contains(bytesOf(request, sms::kSession))) {
        code = SmsCode::SendNotLoggedIn;
    } else if (numbers.isEmpty() || text.isEmpty()) {
        code = SmsCode::NothingToSend;
    } else if (!std::all_of(numbers.begin(), numbers.end(), isNumber)) {
        code = SmsCode::BadFormat;
    } else if (m_forcedSend) {
        code = *m_forcedSend;
    } else if (!bannedWordIn(text).isEmpty()) {
        code = SmsCode::InvalidContent;
    } else {
        for (const QByteArray& number : numbers) {
            if (m_failing.contains(number)) {
                failed.append(number);
            }
        }
        // Refused numbers are free: 3 numbers with 1 failing cost 10 * (3 - 1) = 20 tenths. A
        // balance of 20 is just enough; with 15 the whole request is refused and the balance
        // stays.
        const qint64 cost = kMessageCost * (numbers.size() - failed.size());
        Account& owner = m_accounts[account];
        if (cost > owner.balance) {
            code = SmsCode::NoBalance;
            // The request failed as a whole, so no single number is reported.
            failed.clear();
        } else {
            owner.balance -= cost;
            code = failed.isEmpty() ? SmsCode::Ok : SmsCode::NumbersRefused;
        }
    }
    journal({sms::kOpSend, account, QByteArray::number(code), numbers.join(','), failed.join(','), text});
    QCborMap map = answer(code);
    QCborArray list;
    for (const QByteArray& number : failed) {
        list.append(number);
    }
    // Added to each send reply, as an empty list when no number was refused.
    map.insert(QLatin1String(sms::kFailed), list);
    return map;
}

void SmsSimulator::journal(const QList<QByteArray>& fields)
{
    if (!m_journal.isOpen()) {
        return;
    }
    QByteArray line;
    for (const QByteArray& field : fields) {
        if (!line.isEmpty()) {
            line += '\t';
        }
        // Escaped before joining, so a raw tab in the journal is a separator and not part of a
        // text.
        line += escaped(field);
    }
    m_journal.write(line + '\n');
    m_journal.flush();
}
