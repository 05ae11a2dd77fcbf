#pragma once

#include <QByteArray>
#include <QString>

namespace zd {

// Text in code page 936, for receipts, the customer display and files other programs read.
// Characters GBK cannot hold become '?'. Each routine throws std::runtime_error when this Qt has no
// GBK codec, rather than writing text in another encoding.
QByteArray toGbk(const QString& text);
QString fromGbk(const QByteArray& bytes);
// Bytes the text takes in GBK: 1 for ASCII, 2 for a Chinese character.
int gbkLength(const QString& text);

} // namespace zd
