/*
 * Turns CBOR maps into length-prefixed frames and cuts received bytes back into them.
 * encodeFrame() and decodeMessage() handle one whole message; FrameDecoder buffers what arrives,
 * and its take() combines takeBody() with decodeMessage(). PiecesWriter makes the other form of
 * frame, for a body whose total length is not yet known: start(), then piece() as bytes become
 * ready, then end(), or voided() in its place.
 */
#include "platform/wire/Frame.h"

#include <QBuffer>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace zd {

namespace {

qint64 effectiveLimit(qint64 limit)
{
    // The header cannot announce more than 32 bits' worth.
    return std::clamp<qint64>(limit, 0, std::numeric_limits<quint32>::max());
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(value, bytes.data());
    return bytes;
}

} // namespace

QByteArray PiecesWriter::start()
{
    return bigEndian32(kFrameInPieces);
}

// Empty bytes append nothing, which matters because a length of 0 would end the pieces. body_
// counts the bytes alone, not the lengths between them, so it matches the offsets that patch()
// takes.
void PiecesWriter::piece(ByteChain& out, QByteArray bytes)
{
    // Over the longest piece the bytes go as several; their tails are cut, not copied.
    while (!bytes.isEmpty()) {
        // For example, 3,000,000,000 bytes go as pieces of 2,147,483,647 and 852,516,353.
        const qsizetype n = std::min<qsizetype>(bytes.size(), kLongestPiece);
        out.append(bigEndian32(quint32(n)));
        body_ += n;
        if (n == bytes.size()) {
            out.append(std::move(bytes));
            return;
        }
        out.append(bytes.first(n));
        bytes.remove(0, n);
    }
}

QByteArray PiecesWriter::end() const
{
    // The 0 ends the pieces, then comes the count. A single patch makes the end 4 + 4 + 12 = 20
    // bytes long.
    QByteArray bytes = bigEndian32(0) + bigEndian32(quint32(patches_.size()));
    for (const auto& [offset, value] : patches_) {
        bytes += bigEndian32(quint32(offset));
        char number[8];
        qToBigEndian<quint64>(value, number);
        bytes.append(number, 8);
    }
    return bytes;
}

QByteArray PiecesWriter::voided()
{
    return bigEndian32(kVoidPieces);
}

QString overFrameLimitText(qint64 limit)
{
    return QStringLiteral("the answer is over the frame limit of %1 bytes").arg(limit);
}

std::optional<QByteArray> encodeFrame(const QCborMap& message, qint64 limit)
{
    // The body is written behind room for its header: the frame is never copied.
    QByteArray frame(kFrameHeaderSize, '\0');
    {
        // Append makes the writer start behind the four header bytes. The scope closes before the
        // frame's size is read, so writer and buffer are finished by then.
        QBuffer out(&frame);
        out.open(QIODevice::WriteOnly | QIODevice::Append);
        QCborStreamWriter writer(&out);
        QCborValue(message).toCbor(writer);
    }
    const qsizetype body = frame.size() - kFrameHeaderSize;
    if (body > effectiveLimit(limit)) {
        return std::nullopt;
    }
    qToBigEndian<quint32>(quint32(body), frame.data());
    return frame;
}

std::optional<QCborMap> decodeMessage(const QByteArray& body, QString* error)
{
    QCborStreamReader reader(body);
    const QCborValue value = QCborValue::fromCbor(reader);
    if (reader.lastError() != QCborError::NoError) {
        *error = QStringLiteral("frame does not decode: %1").arg(reader.lastError().toString());
        return std::nullopt;
    }
    if (reader.currentOffset() != body.size()) {
        *error =
            QStringLiteral("frame has %1 bytes after its value").arg(body.size() - reader.currentOffset());
        return std::nullopt;
    }
    if (!value.isMap()) {
        *error = QStringLiteral("frame holds no map");
        return std::nullopt;
    }
    return value.toMap();
}

quint32 frameLength(const char* header)
{
    return qFromBigEndian<quint32>(header);
}

void FrameDecoder::append(QByteArrayView data)
{
    if (failed()) {
        return;
    }
    // Drop what was taken before the buffer grows again.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        // Waiting until at least half the buffer is spent keeps the bytes moved few against those
        // taken.
        buffer_.remove(0, start_);
        start_ = 0;
    }
    buffer_.append(data);
}

FrameDecoder::Status FrameDecoder::takeBody(QByteArray* body)
{
    if (failed()) {
        return Status::Error;
    }
    if (buffered() < kFrameHeaderSize) {
        return Status::NeedMore;
    }
    const quint32 length = frameLength(buffer_.constData() + start_);
    // Past a refused length there is no telling where the next frame starts, so the failure is
    // final and the buffer is emptied.
    if (length > effectiveLimit(limit_)) {
        error_ = QStringLiteral("frame of %1 bytes is over the limit of %2").arg(length).arg(limit_);
        failed_ = true;
        buffer_.clear();
        start_ = 0;
        return Status::Error;
    }
    if (buffered() - kFrameHeaderSize < qsizetype(length)) {
        return Status::NeedMore;
    }
    if (buffered() == kFrameHeaderSize + qsizetype(length)) {
        // The usual case, one frame and nothing after it: the body is handed over, not copied.
        buffer_.remove(0, start_ + kFrameHeaderSize);
        *body = std::move(buffer_);
        buffer_ = QByteArray();
        start_ = 0;
        return Status::Frame;
    }
    *body = buffer_.mid(start_ + kFrameHeaderSize, length);
    // With a 10-byte body and 6 bytes of the next frame behind it, start_ moves on by 14 and
    // buffered() becomes 6. The bytes taken stay in place until append() drops them.
    start_ += kFrameHeaderSize + length;
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    return Status::Frame;
}

FrameDecoder::Status FrameDecoder::take(QCborMap* message)
{
    QByteArray body;
    const Status status = takeBody(&body);
    if (status != Status::Frame) {
        return status;
    }
    QString error;
    std::optional<QCborMap> decoded = decodeMessage(body, &error);
    if (!decoded) {
        // The frame is already out of the buffer, but a bad body is as final as a bad length: from
        // here append() ignores data and takeBody() returns Error.
        error_ = error;
        failed_ = true;
        buffer_.clear();
        start_ = 0;
        return Status::Error;
    }
    *message = std::move(*decoded);
    return Status::Frame;
}

} // namespace zd
