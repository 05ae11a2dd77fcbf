/*
 * Turns a picture file into the bytes that print it as a bit image. GetDocument runs the whole
 * path: GetBitmapData reads the file and checks its size, dotsOf reduces the pixels to black or
 * white, and RenderLogo packs the dots into bands of 24 rows. documentSize predicts the length of
 * the result, which lets refuseSize turn a picture down before it is decoded. The failure and its
 * text describe the latest GetDocument call.
 */
#include "platform/devices/PrintBmp.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace {

constexpr int kBandRows = 24;

// Rounds up, so a partly filled band counts whole: 24 rows make 1 band, 25 make 2.
int bandsOf(int height)
{
    return (height + kBandRows - 1) / kBandRows;
}

} // namespace

TPosPrintBmp::TPosPrintBmp(QString AFileName) : m_picName(std::move(AFileName)) {}

qint64 TPosPrintBmp::documentSize(int width, int height)
{
    // Must stay in step with RenderLogo. Start and end take 6 + 4 bytes; a band takes 5 for its
    // header, 3 per column and a line feed, which the last band lacks, hence 9. A 384 x 48 picture
    // gives 9 + 2 * (6 + 1152) = 2325. The 64-bit arithmetic keeps large widths from overflowing.
    return 9 + qint64(bandsOf(height)) * (6 + 3 * qint64(width));
}

TData TPosPrintBmp::dotsOf(const QImage& image)
{
    // Straight colour channels, whatever the alpha says.
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    TData data;
    data.Width = rgb.width();
    data.Height = rgb.height();
    data.Dots.reserve(qsizetype(data.Width) * data.Height);
    for (int y = 0; y < data.Height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < data.Width; ++x) {
            // In hundredths, exactly: Round(l) < 127 is l < 126.5, and a half rounds to even, so
            // 126.5 itself gives 126.
            const int l100 = 30 * qRed(line[x]) + 59 * qGreen(line[x]) + 11 * qBlue(line[x]);
            // Grey 126 gives 12600 and is black; grey 127 gives 12700 and is white.
            data.Dots.append(l100 <= 12650);
        }
    }
    return data;
}

QByteArray TPosPrintBmp::RenderLogo(const TData& data)
{
    QByteArray out;
    out.reserve(documentSize(data.Width, data.Height));
    out.append("\x1b\x40", 2);
    out.append('\n');
    out.append("\x1b\x33\x18", 3);
    for (int top = 0; top < data.Height; top += kBandRows) {
        out.append("\x1b\x2a\x21", 3);
        // The column count goes low byte first: 384 is sent as 0x80, 0x01.
        out.append(char(data.Width & 0xff));
        out.append(char((data.Width >> 8) & 0xff));
        for (int x = 0; x < data.Width; ++x) {
            for (int slice = 0; slice < 3; ++slice) {
                quint8 byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    // The highest bit is the topmost dot: slice 1, bit 3 is row top + 11, with
                    // mask 0x10. Rows below the picture leave their bits 0.
                    const int y = top + slice * 8 + bit;
                    if (y < data.Height && data.dot(x, y))
                        byte |= quint8(0x80 >> bit);
                }
                out.append(char(byte));
            }
        }
        // The last band gets no line feed here, since the one closing the document ends it.
        if (top + kBandRows < data.Height)
            out.append('\n');
    }
    out.append("\x1b\x33\x1e", 3);
    out.append('\n');
    return out;
}

bool TPosPrintBmp::refuseSize(QSize size)
{
    // A document of exactly the capacity still passes. At width 384 a band takes 1158 bytes, so 28
    // bands (672 rows) fit and 29 do not.
    if (documentSize(size.width(), size.height()) <= kDocumentCapacity)
        return false;
    m_failure = Failure::TooLarge;
    m_error = QStringLiteral("picture too large: %1 x %2")
                  .arg(QString::number(size.width()), QString::number(size.height()));
    return true;
}

bool TPosPrintBmp::GetBitmapData(TData& data)
{
    const bool jpeg = QFileInfo(m_picName).suffix().toUpper() == QLatin1String("JPG");
    QImageReader reader(m_picName, jpeg ? "JPG" : "BMP");
    // The file name alone decides the format, so a JPEG named .bmp is not read as JPEG.
    reader.setDecideFormatFromContent(false);
    // The header's size first, so a huge picture is not decoded only to be refused.
    const QSize announced = reader.size();
    if (announced.isValid() && refuseSize(announced))
        return false;
    const QImage image = reader.read();
    if (image.isNull()) {
        m_failure = Failure::Unreadable;
        m_error = reader.errorString();
        return false;
    }
    // Checked again on the decoded picture, because the header may have announced no size.
    if (refuseSize(image.size()))
        return false;
    data = dotsOf(image);
    return true;
}

bool TPosPrintBmp::GetDocument(QByteArray& document)
{
    m_failure = Failure::None;
    m_error.clear();
    TData data;
    if (!GetBitmapData(data))
        return false;
    document = RenderLogo(data);
    // Reached only on success, so after a failure FLen() still gives the length of the earlier
    // document.
    m_len = int(document.size());
    return true;
}
