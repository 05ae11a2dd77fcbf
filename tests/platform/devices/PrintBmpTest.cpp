/*
 * Checks how TPosPrintBmp turns a picture file into printer bytes. dotsOf reduces the image to
 * black or white dots, RenderLogo packs them into bands of 24 rows, and GetDocument does the whole
 * path from file to document. A file that cannot be decoded or a document that grows too large
 * makes GetDocument return false, leave the bytes empty and set failure(). The tests enter at each
 * of these stages, so a fault can be placed.
 */
#include "platform/devices/PrintBmp.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class devices_PrintBmp : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Saves the picture under that name in the given format; the path.
    QString save(const QImage& image, const QString& name, const char* format)
    {
        // The format is passed explicitly, so the name's extension does not choose the encoder.
        // EXPECT is used because ASSERT cannot stand in a function that returns a value.
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    }

    QTemporaryDir m_dir;
};

QImage filled(int width, int height, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// Top left and bottom right black, the other two white.
QImage diagonal()
{
    QImage image = filled(2, 2, qRgb(255, 255, 255));
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(1, 1, qRgb(0, 0, 0));
    return image;
}

// Each column takes three bytes for 24 dots, with the top row in the highest bit: row 0 gives 80
// and row 1 gives 40. The whole document is 21 bytes.
const char kDiagonalDocument[] = "1b40"       // initialise
                                 "0a"         // line feed
                                 "1b3318"     // 24-dot spacing
                                 "1b2a210200" // one band, 2 columns
                                 "800000"     // column 0: top row black
                                 "400000"     // column 1: second row black
                                 "1b331e"     // 30-dot spacing
                                 "0a";

TEST_F(devices_PrintBmp, TwoByTwoPictureGivesTheExactDocument)
{
    // The upper-case name shows that the extension is matched without regard to case. JPEG is
    // lossy, so its pixels may shift a little, yet must fall on the same side of the black limit.
    for (const auto& [name, format] :
         {std::pair{"logo.bmp", "BMP"}, {"logo.jpg", "JPG"}, {"LOGO.JPG", "JPG"}}) {
        TPosPrintBmp bmp(save(diagonal(), QString::fromLatin1(name), format));
        QByteArray doc;
        ASSERT_TRUE(bmp.GetDocument(doc)) << name << ": " << bmp.errorString().toStdString();
        EXPECT_EQ(doc.toHex().toStdString(), kDiagonalDocument) << name;
        EXPECT_EQ(bmp.FLen(), 21) << name;
    }
}

TEST_F(devices_PrintBmp, ExtensionDecidesTheDecoder)
{
    // A bitmap named .jpg is read as JPEG, a JPEG named .bmp as a bitmap: neither reads.
    const QString jpegNamedBmp = m_dir.filePath(QStringLiteral("qr.bmp"));
    const QString bmpNamedJpg = m_dir.filePath(QStringLiteral("qr.jpg"));
    // Saves with a format that contradicts the extension; the missing file and the folder in the
    // list below must fail in the same way.
    ASSERT_TRUE(diagonal().save(jpegNamedBmp, "JPG"));
    ASSERT_TRUE(diagonal().save(bmpNamedJpg, "BMP"));
    for (const QString& path :
         {jpegNamedBmp, bmpNamedJpg, m_dir.filePath(QStringLiteral("missing.bmp")), m_dir.path()}) {
        TPosPrintBmp bmp(path);
        QByteArray doc;
        EXPECT_FALSE(bmp.GetDocument(doc)) << path.toStdString();
        EXPECT_EQ(bmp.failure(), TPosPrintBmp::Failure::Unreadable) << path.toStdString();
        EXPECT_TRUE(doc.isEmpty());
    }
}

TEST(devices_PrintBmpBands, OneBandPerTwentyFourRowsAndWhiteBelowThePicture)
{
    const struct
    {
        int height;
        int bands;
    } cases[] = {{1, 1}, {23, 1}, {24, 1}, {25, 2}, {48, 2}, {49, 3}};
    for (const auto& c : cases) {
        const int width = 3;
        const QByteArray doc =
            TPosPrintBmp::RenderLogo(TPosPrintBmp::dotsOf(filled(width, c.height, qRgb(0, 0, 0))));
        // Nine fixed bytes, then for each band six bytes and three per column. With width 3 and
        // height 25 that is 9 + 2 * 15 = 39.
        EXPECT_EQ(doc.size(), 9 + c.bands * (6 + 3 * width)) << c.height;
        EXPECT_EQ(doc.size(), TPosPrintBmp::documentSize(width, c.height)) << c.height;
        // The length is given because the command holds a zero byte, which would otherwise end the
        // text early. The bytes 03 00 are the width, low byte first.
        EXPECT_EQ(doc.count(QByteArray("\x1b\x2a\x21\x03\x00", 5)), c.bands) << c.height;
        // The last band: black rows above the picture's bottom, white below it.
        const int rowsInLast = c.height - (c.bands - 1) * 24;
        // Height 25 leaves one row in the second band, so the mask is 800000; height 23 leaves
        // only the lowest bit white, fffffe.
        const quint32 mask = rowsInLast >= 24 ? 0xffffffu : (0xffffffu << (24 - rowsInLast)) & 0xffffffu;
        // Four bytes follow the last column, the spacing reset 1b331e and a line feed.
        const qsizetype last = doc.size() - 4 - 3 * width;
        for (int x = 0; x < width; ++x) {
            // The quint8 casts keep bytes such as ff from being widened as negative numbers.
            const quint32 column = quint32(quint8(doc[last + 3 * x])) << 16 |
                                   quint32(quint8(doc[last + 3 * x + 1])) << 8 |
                                   quint8(doc[last + 3 * x + 2]);
            EXPECT_EQ(column, mask) << c.height << " column " << x;
        }
    }
}

TEST_F(devices_PrintBmp, DocumentsOverTheCapacityAreRefused)
{
    // Height 500 needs 21 bands: 9 + 21 * 1506 = 31635 bytes. Five more rows start a 22nd band and
    // give 33141, which is refused. In a single band, 10917 columns give 32766 bytes and still
    // fit, while 10918 give 32769 and do not.
    const struct
    {
        int width;
        int height;
        qint64 size; // 0: refused
    } cases[] = {{500, 500, 31635}, {10917, 24, 32766}, {10918, 1, 0}, {500, 505, 0}};
    for (const auto& c : cases) {
        TPosPrintBmp bmp(save(
            filled(c.width, c.height, qRgb(255, 255, 255)),
            QStringLiteral("p%1x%2.bmp").arg(QString::number(c.width), QString::number(c.height)), "BMP"));
        QByteArray doc;
        const bool built = bmp.GetDocument(doc);
        EXPECT_EQ(built, c.size > 0) << c.width << "x" << c.height;
        EXPECT_EQ(doc.size(), c.size) << c.width << "x" << c.height;
        if (!built) {
            EXPECT_EQ(bmp.failure(), TPosPrintBmp::Failure::TooLarge) << c.width << "x" << c.height;
        }
    }
}

TEST(devices_PrintBmpDots, BlackBelowLuminance127)
{
    // Green weighs more than red: 0.30 * 225 + 0.59 * 100 = 126.5, and one more step of red gives
    // 126.8. Pure green is therefore white while pure red is black.
    const struct
    {
        QRgb colour;
        bool black;
    } cases[] = {
        {qRgb(127, 127, 127), false}, {qRgb(126, 126, 126), true},
        {qRgb(225, 100, 0), true},  // exactly 126.5: a half rounds to even, 126
        {qRgb(226, 100, 0), false}, // 126.8 rounds to 127
        {qRgb(255, 0, 0), true},      {qRgb(0, 255, 0), false},
        {qRgb(0, 0, 255), true},      {qRgb(255, 255, 255), false},
        {qRgb(0, 0, 0), true},
    };
    for (const auto& c : cases) {
        const TData data = TPosPrintBmp::dotsOf(filled(1, 1, c.colour));
        ASSERT_EQ(data.Dots.size(), 1);
        EXPECT_EQ(data.Dots[0], c.black) << std::hex << c.colour;
    }
}

TEST_F(devices_PrintBmp, AlphaIsIgnored)
{
    // Transparent pixels keep their colour: transparent black prints, transparent white does not.
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(255, 255, 255, 0));
    const TData direct = TPosPrintBmp::dotsOf(image);
    EXPECT_EQ(direct.Dots, QList<bool>({true, false}));

    TPosPrintBmp bmp(save(image, QStringLiteral("alpha.bmp"), "BMP"));
    QByteArray doc;
    ASSERT_TRUE(bmp.GetDocument(doc)) << bmp.errorString().toStdString();
    // Skips the 6 opening bytes and the 5 of the band command. The first column then has only its
    // top dot set and the second has none, as in the direct conversion above.
    EXPECT_EQ(doc.mid(11, 6).toHex().toStdString(), "800000000000");
}

} // namespace
