/*
 * Checks manual point changes and member photos on a database with a single member, M01. points()
 * and photoCall() call the server's methods and keep the result text, while held(), log() and
 * photos() read the tables back in a compact form for comparison. The point tests follow the
 * balance and its log together; the photo tests send either one picture as raw bytes or a whole
 * album as a packet.
 */
#include "SqlServerSupport.h"
#include "tests/server/methods/TestValues.h"

#include "platform/data/DataPacket.h"

#include <QUuid>
#include <gtest/gtest.h>

using zd::DataPacket;
using zd::FieldType;
using zd::PacketRow;
using zd::test::SqlServer;

namespace {

class server_member_points_photos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ready()) << server.log().toStdString();
        zd::test::execOrFail(server, u8("insert into Member (Member_ID,Member_Name,Member_zt) values "
                                        "('M01','王芳',0)"));
    }

    // A positive change adds points and a negative one takes them. The request id is optional, and
    // sending the same one twice marks a repeat.
    qint64 points(int change, const char* remark = "", const QString& request = {})
    {
        const zd::CallAnswer a = server.call(u8("Update_Member_Integral"),
                                             {u8("M01"), u8("someone"), u8(remark), change}, request);
        // An answer may come without parameters, so the list is checked before its first entry is
        // read.
        lastMessage = a.params.isEmpty() ? QString() : a.params.at(0).toString();
        return a.result.toInteger(-1);
    }
    qint64 held()
    {
        // There is no condition on the member because the fixture holds only one.
        return zd::test::scalarOf(server, u8("select Member_Integral from Member")).toLongLong();
    }
    QString log()
    {
        // A row reads added/taken/balance/operator/remark. Adding 100 points gives
        // 100/0/100/admin/ and then the remark. Rows are joined with a bar, so n rows show n - 1
        // bars.
        const zd::test::SqlAnswer a =
            server.query(u8("select cast(Integral_Add as varchar)+'/'+cast(Integral_Dec as varchar)+'/'+"
                            "cast(Integral as varchar)+'/'+U_Name+'/'+bz from Member_Integral order by id"));
        QStringList rows;
        for (const PacketRow& r : a.packet.rows)
            rows << r.at(0).toString();
        return rows.join(u'|');
    }
    qint64 photoCall(const char* id, const QCborValue& v1, const char* title = "", const char* text = "")
    {
        // The server takes the text before the title, while this helper takes the title first
        // because the tests set it more often.
        const zd::CallAnswer a = server.call(u8("Update_Image"), {u8(id), u8(text), u8(title), v1});
        lastMessage = a.params.isEmpty() ? QString() : a.params.at(0).toString();
        return a.result.toInteger(-1);
    }
    QStringList photos()
    {
        const zd::test::SqlAnswer a =
            server.query(u8("select Photo_Simple,Member_Photo from Member_Photo where Member_ID='M01'"));
        QStringList out;
        for (const PacketRow& r : a.packet.rows)
            out << r.at(0).toString() + u':' + QString::fromLatin1(r.at(1).toByteArray());
        // Each entry is the title, a colon and the picture's bytes as text, so an untitled photo
        // holding "old" reads ":old".
        return out;
    }
    static QCborValue album(const QList<std::pair<const char*, QByteArray>>& rows)
    {
        DataPacket p;
        // The values in each row below must follow this field order: picture, title, text.
        p.fields = {{u8("Member_Photo"), FieldType::Blob, 0},
                    {u8("Photo_Simple"), FieldType::String, 40},
                    {u8("Photo_Detailed"), FieldType::Memo, 0}};
        for (const auto& [title, bytes] : rows)
            p.rows.append(PacketRow{bytes, u8(title), u8("说明")});
        return p.toCbor();
    }

    SqlServer server;
    QString lastMessage;
};

TEST_F(server_member_points_photos, ManualPointsAreLoggedAndNeverGoBelowZero)
{
    ASSERT_EQ(points(100, "活动赠送"), 0) << lastMessage.toStdString();
    ASSERT_EQ(points(-30, "兑换礼品"), 0) << lastMessage.toStdString();
    EXPECT_EQ(held(), 70);
    // The session's operator, not the name the dialog sent.
    EXPECT_EQ(log(), u8("100/0/100/admin/活动赠送|0/30/70/admin/兑换礼品"));

    // With 70 points held, taking 71 is one too many and the balance must stay as it is.
    EXPECT_NE(points(-71), 0);
    EXPECT_TRUE(lastMessage.contains(u8("积分不足"))) << lastMessage.toStdString();
    EXPECT_EQ(held(), 70);
    ASSERT_EQ(points(-70), 0) << "taking exactly what he holds";
    EXPECT_EQ(held(), 0);

    ASSERT_EQ(points(0), 0) << "adding 0 is answered, and books nothing";
    // Two bars mean three rows: 100 added, 30 taken and 70 taken. The change of 0 left no row.
    EXPECT_EQ(log().count(u'|'), 2);

    const zd::CallAnswer missing =
        server.call(u8("Update_Member_Integral"), {u8("NOBODY"), u8(""), u8(""), 5});
    EXPECT_NE(missing.result.toInteger(-1), 0);
}

TEST_F(server_member_points_photos, AStaleDialogCannotTakeWhatAnotherDeskTook)
{
    ASSERT_EQ(points(100), 0);
    // Two dialogs opened on 100 points; the first takes 80, the second still believes in 100.
    ASSERT_EQ(points(-80), 0);
    // Only 20 points remain, so taking 50 must fail. The server has to check the stored balance,
    // since the call does not say what the dialog believed.
    EXPECT_NE(points(-50), 0);
    EXPECT_EQ(held(), 20);
}

TEST_F(server_member_points_photos, ARepeatedRequestBooksOnce)
{
    // Both calls carry this one id, which is what lets the server tell a repeat from a second,
    // equal change.
    const QString request = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ASSERT_EQ(points(10, "", request), 0);
    // The repeat is answered with success, although the points are not added again.
    ASSERT_EQ(points(10, "", request), 0);
    EXPECT_EQ(held(), 10);
    EXPECT_EQ(log().count(u'|'), 0);
}

TEST_F(server_member_points_photos, PhotosAreStoredListedReplacedAndDeleted)
{
    ASSERT_EQ(photoCall("M01", QByteArray("jpeg-1"), "前"), 0) << lastMessage.toStdString();
    // A single picture is added next to those already stored, whereas an album, further down,
    // replaces them.
    ASSERT_EQ(photoCall("M01", QByteArray("bmp-2"), "后"), 0) << lastMessage.toStdString();
    EXPECT_EQ(photos(), QStringList({u8("前:jpeg-1"), u8("后:bmp-2")}));
    EXPECT_EQ(
        zd::test::scalarOf(server, u8("select Photo_Detailed from Member_Photo where Photo_Simple='前'"))
            .toString(),
        u8(""));

    // The editor's album replaces the stored photos, in album order.
    ASSERT_EQ(photoCall("M01", album({{"一", "a"}, {"二", "b"}, {"三", "c"}})), 0)
        << lastMessage.toStdString();
    EXPECT_EQ(photos(), QStringList({u8("一:a"), u8("二:b"), u8("三:c")}));
    // An empty album leaves them as they are.
    ASSERT_EQ(photoCall("M01", album({})), 0);
    EXPECT_EQ(photos().size(), 3);

    zd::test::execOrFail(server, u8("delete from Member_Photo where Member_id='M01'"));
    EXPECT_TRUE(photos().isEmpty());

    EXPECT_NE(photoCall("NOBODY", QByteArray("x")), 0);
}

TEST_F(server_member_points_photos, APictureOverTheLimitIsRefusedAndNothingIsStored)
{
    // One byte over the limit: 2048 KB is 2097152 bytes and this array holds 2097153.
    const QByteArray big(2 * 1024 * 1024 + 1, 'x');
    EXPECT_NE(photoCall("M01", big, "大"), 0);
    EXPECT_TRUE(lastMessage.contains(u8("每张照片不能超过2048KB"))) << lastMessage.toStdString();
    EXPECT_TRUE(photos().isEmpty());

    // Stores one good photo first, so that the refused album below has something it could wrongly
    // replace.
    ASSERT_EQ(photoCall("M01", QByteArray("old")), 0);
    // The first photo of the album is acceptable and the second is not. The whole album must be
    // refused, and the message counts from 1 when it names the second.
    EXPECT_NE(photoCall("M01", album({{"好", "ok"}, {"大", big}})), 0);
    EXPECT_TRUE(lastMessage.contains(u8("第2张照片太大"))) << lastMessage.toStdString();
    EXPECT_EQ(photos(), QStringList({u8(":old")})) << "a refused album leaves the stored one";

    // These pictures are one byte each, so their number, not their size, is what gets this album
    // refused.
    QList<std::pair<const char*, QByteArray>> thirteen;
    for (int i = 0; i < 13; ++i)
        thirteen.append({"", QByteArray("p")});
    EXPECT_NE(photoCall("M01", album(thirteen)), 0);
}

} // namespace
