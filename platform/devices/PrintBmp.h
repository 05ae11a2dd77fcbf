#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <QSize>

class QImage;

// The dots of a picture, row after row from the top, true for black.
struct TData
{
    QList<bool> Dots;
    int Height = 0;
    int Width = 0;

    bool dot(int x, int y) const { return Dots[qsizetype(y) * Width + x]; }
};

// A logo or QR-code picture as the receipt printer's 24-dot double-density bit image. A file
// ending in ".jpg" (any case) is read as JPEG, any other as a Windows bitmap.
class TPosPrintBmp
{
public:
    // The document may not be longer than this: the printer routines send it in one piece.
    static constexpr qint64 kDocumentCapacity = 32768;

    explicit TPosPrintBmp(QString AFileName);

    // The picture's bit-image document; false with errorString() and nothing built when the
    // picture cannot be read or its document would exceed kDocumentCapacity.
    bool GetDocument(QByteArray& document);
    enum class Failure
    {
        None,
        Unreadable,
        TooLarge
    };
    // Why the last GetDocument built nothing.
    Failure failure() const { return m_failure; }
    const QString& errorString() const { return m_error; }
    // Bytes of the last document built.
    int FLen() const { return m_len; }

    // A dot is black when the rounded luminance 0.3 R + 0.59 G + 0.11 B is below 127; alpha is
    // ignored.
    static TData dotsOf(const QImage& image);
    // Initialise, 24-dot spacing, one band of 3 bytes per column for every 24 rows (rows past the
    // picture white), 30-dot spacing.
    static QByteArray RenderLogo(const TData& data);
    // What RenderLogo gives for that size: 9 + bands * (6 + 3 * width).
    static qint64 documentSize(int width, int height);

private:
    bool GetBitmapData(TData& data);
    // True, with the failure set, when a picture of that size is refused.
    bool refuseSize(QSize size);

    QString m_picName;
    int m_len = 0;
    Failure m_failure = Failure::None;
    QString m_error;
};
