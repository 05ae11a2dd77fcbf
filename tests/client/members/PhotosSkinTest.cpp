/*
 * Checks how member photos travel from a picture file through the photo dialog and the editor's
 * album to the server and back into the viewer, and how the skin picker keeps its lists and builds
 * its text. Pictures are generated at run time, and a handler queued before addPhoto() plays the
 * user in the dialog. The album holds its photos in memory until saveAlbum() stores them under a
 * member number. The picker's lists live in an ini file instead, so a new picker sees what an
 * earlier one saved.
 */
#include "tests/client/members/MemberFixture.h"

#include "client/core/SysParameters.h"
#include "client/members/MemberAlbum.h"
#include "client/members/MemberEditorHooks.h"
#include "client/members/TF_Member_Basic_Add.h"
#include "client/members/TF_Member_Photo.h"
#include "client/members/TFhyzp.h"
#include "client/members/TFpflx.h"
#include "platform/data/ClientDataSet.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>

using namespace zd::test;

namespace {

// A picture written by ImageMagick, as a shop's camera software would leave it.
QString picture(const QTemporaryDir& dir, const char* name, const char* size)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    // convert picks the output format from the file extension, so the name alone decides between
    // BMP and JPEG. execute() waits for the program to end and returns a negative code if it
    // cannot be started.
    const int rc =
        QProcess::execute("convert", {"-size", QString::fromLatin1(size), "gradient:red-blue", path});
    EXPECT_EQ(rc, 0) << "ImageMagick's convert";
    return path;
}

// Answers the photo dialog with a file and a title.
void answerPhoto(const QString& path, const QString& title)
{
    // Path and title are captured by value because the handler runs after this function has
    // returned, within the next addPhoto().
    zd::ModalRun::setNextHandler([path, title](QDialog& d) {
        auto* dialog = qobject_cast<TFhyzp*>(&d);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->loadFile(path));
        dialog->Edit1->setText(title);
        // The spaces around the text are there for the check that the description is stored
        // trimmed.
        dialog->Memo1->setPlainText(u8(" 护理前 "));
        EXPECT_TRUE(dialog->save());
    });
}

} // namespace

class client_PhotosSkin : public FreshServerTest
{
protected:
    void SetUp() override
    {
        FreshServerTest::SetUp();
        exec(memberFixture());
    }
    QTemporaryDir files;
};

// Follows a BMP and a JPEG through the album, the local copy, the server and the viewer.
TEST_F(client_PhotosSkin, PhotosFromOtherProgramsAreStoredAndShown)
{
    const QString bmp = picture(files, "before.bmp", "640x480");
    const QString jpg = picture(files, "after.jpg", "320x240");
    TF_Member_Basic_Add editor;
    auto* album = qobject_cast<MemberAlbum*>(editor.PhotoPage);
    ASSERT_NE(album, nullptr) << "the editor's photo page";

    // No file is loaded, so save() refuses; reject() then ends the dialog with nothing added, and
    // the album later counts just the two real photos.
    zd::ModalRun::setNextHandler([](QDialog& d) {
        auto* dialog = qobject_cast<TFhyzp*>(&d);
        EXPECT_FALSE(dialog->save());
        d.reject();
    });
    album->addPhoto();
    EXPECT_EQ(messageTexts().last(), u8("请选择照片！"));

    answerPhoto(bmp, u8("护理前"));
    album->addPhoto();
    answerPhoto(jpg, u8("护理后"));
    album->addPhoto();
    ASSERT_EQ(album->photos().size(), 2);
    EXPECT_EQ(album->selected(), 1) << "the photo added is selected";
    EXPECT_EQ(album->photos()[1].description, u8("护理前")) << "trimmed";
    // Frames are 125 wide and 134 apart: the first starts at x = 10, the second at 144.
    EXPECT_EQ(album->Strip->frame(1)->geometry(), QRect(144, 5, 125, 100));
    EXPECT_EQ(album->photos()[0].image.size(), QSize(640, 480));

    // A global switch for writing local copies, turned on for this one save.
    SavePhoto = true;
    ASSERT_TRUE(album->saveAlbum("M01")) << messageTexts().join('|').toStdString();
    SavePhoto = false;
    QFile original(bmp);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Local copies are numbered from 1 and named .jpg even when, as here, the bytes are those of a
    // BMP.
    QFile copy(localPhotoPath(memberPhotoFolder(), "M01", 1));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << copy.fileName().toStdString();
    EXPECT_EQ(copy.readAll(), original.readAll()) << "the bytes as loaded, whatever the format";
    // The copies go to memberPhotoFolder(), not the fixture's temporary directory, so they are
    // removed by hand. With them gone, the viewer below has to work from the stored photos.
    copy.remove();
    QFile::remove(localPhotoPath(memberPhotoFolder(), "M01", 2));

    TF_Member_Photo viewer;
    ASSERT_TRUE(viewer.load("M01"));
    ASSERT_EQ(viewer.photos().size(), 2);
    EXPECT_EQ(viewer.Edit1->text(), u8("护理后")) << "the last photo is shown large";
    EXPECT_EQ(viewer.photos()[0].image.size(), QSize(640, 480)) << "the BMP reads back";
    EXPECT_EQ(viewer.photos()[1].image.size(), QSize(320, 240)) << "the JPEG reads back";
    viewer.choose(0);
    EXPECT_EQ(viewer.Edit1->text(), u8("护理前"));
    EXPECT_EQ(viewer.Strip->frame(0)->geometry().topLeft(), QPoint(4, 0));
    EXPECT_FALSE(TF_Member_Photo().load("M02")) << "nothing to show";

    // Ticking the box brings the stored ones into another editor's album.
    TF_Member_Basic_Add other;
    auto* second = qobject_cast<MemberAlbum*>(other.PhotoPage);
    ASSERT_TRUE(second->loadStored("M01"));
    EXPECT_EQ(second->photos().size(), 2);
    second->clear();
    EXPECT_TRUE(second->saveAlbum("M01")) << "an empty album leaves the stored photos";
    EXPECT_EQ(serverText("select count(*) from Member_Photo where Member_ID='M01'"), "2");
}

// Covers deletion, the limit of twelve, and how a local file name is formed from the member
// number.
TEST_F(client_PhotosSkin, TheAlbumHoldsTwelveAndDeletingMovesTheRestLeft)
{
    const QString jpg = picture(files, "p.jpg", "64x48");
    TF_Member_Basic_Add editor;
    auto* album = qobject_cast<MemberAlbum*>(editor.PhotoPage);
    for (int i = 0; i < 3; ++i) {
        answerPhoto(jpg, QString::number(i + 1));
        album->addPhoto();
    }
    // Selects the photo titled 1, so that deleting it leaves 2 and 3 to close up.
    album->Strip->select(0);
    zd::MessageBox::setNextAnswer(zd::MessageBox::Yes);
    album->deletePhoto();
    ASSERT_EQ(album->photos().size(), 2);
    EXPECT_EQ(album->photos()[0].title, "2");
    EXPECT_EQ(album->Strip->frame(0)->geometry().topLeft(), QPoint(10, 5)) << "moved one place left";
    EXPECT_EQ(album->selected(), 1) << "the last is selected";

    // Ten more photos, i = 2 to 11, on top of the two left make twelve.
    for (int i = 2; i < 12; ++i) {
        answerPhoto(jpg, QString::number(i));
        album->addPhoto();
    }
    ASSERT_EQ(album->photos().size(), 12);
    zd::MessageBox::clearRecords();
    // No handler is queued: the limit must be reported before the photo dialog opens.
    album->addPhoto();
    EXPECT_EQ(messageTexts(), QStringList{u8("最多只能添加12张照片！")});

    // The member number becomes part of a file name, so one with a slash or made of dots yields an
    // empty path instead of leading out of the folder.
    EXPECT_TRUE(localPhotoPath("/x", "../etc", 1).isEmpty());
    EXPECT_TRUE(localPhotoPath("/x", "a/b", 1).isEmpty());
    EXPECT_TRUE(localPhotoPath("/x", "..", 1).isEmpty());
    EXPECT_EQ(localPhotoPath("/x", "M01", 3), "/x/M01_3.jpg");

    // Saving the album replaces every stored photo.
    ASSERT_TRUE(album->saveAlbum("M03")) << messageTexts().join('|').toStdString();
    EXPECT_EQ(serverText("select count(*) from Member_Photo where Member_ID='M03'"), "12");
}

// Runs the picker from an empty start through refused and accepted lists to the finished text and
// the ini entries behind it.
TEST_F(client_PhotosSkin, SkinListsKeepTheirLimitsAndComposeTheText)
{
    TFpflx empty;
    ASSERT_TRUE(empty.entries(0).isEmpty()) << "no SkinConditions.ini";
    empty.save();
    // The six headings appear even with nothing ticked, and the text does not end in a line break.
    // The 其它说明 line is left out while the remark is blank.
    EXPECT_EQ(empty.TempStr,
              u8("皮肤类型：\r\n皮肤观察：\r\n面疮原因：\r\n皱纹原因：\r\n毛孔粗细原因：\r\n过敏原因："));

    TFpflx picker;
    // Four Chinese characters are refused but six Latin letters pass, which fits a limit of six
    // units with a Chinese character counting as two. Blank lines are dropped and entries trimmed,
    // so the second case saves three; the third has eight, one too many.
    const struct
    {
        const char* memo;
        bool saved;
        const char* message;
    } cases[] = {
        {"干性皮肤", false, "皮肤类型不能超过3个字！"},
        {"中性\n\n  \nabcdef\n油性 ", true, nullptr},
        {"1\n2\n3\n4\n5\n6\n7\n8", false, "皮肤类型不能超过7种！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memo);
        zd::MessageBox::clearRecords();
        picker.editList(0);
        picker.Memo1->setPlainText(u8(c.memo));
        EXPECT_EQ(picker.saveList(), c.saved);
        EXPECT_EQ(messageTexts(), c.message ? QStringList{u8(c.message)} : QStringList{});
    }
    // The refused eight-line list came last, yet the three entries saved before it are still in
    // place.
    EXPECT_EQ(picker.entries(0), (QStringList{u8("中性"), "abcdef", u8("油性")}));
    // The stored value is the position counted from 0: 中性 0, abcdef 1, 油性 2.
    EXPECT_EQ(home->read("SkinConditions.ini", "Skin_lx", u8("油性")), "2");

    // editList() chooses which list the memo stands for, so it comes before the text is set and
    // saveList() called.
    picker.editList(1);
    picker.Memo1->setPlainText(u8("缺水\n毛孔粗大"));
    ASSERT_TRUE(picker.saveList());
    picker.tick(0, u8("油性"));
    picker.tick(1, u8("缺水"));
    picker.tick(1, u8("毛孔粗大"));
    picker.ComboBox1->setCurrentText(u8(" 定期补水 "));
    picker.save();
    // Each ticked entry is closed by its own ；, in the order given, and the remark is trimmed and
    // added last without one.
    EXPECT_EQ(picker.TempStr,
              u8("皮肤类型：油性；\r\n皮肤观察：缺水；毛孔粗大；\r\n面疮原因：\r\n皱纹原因：\r\n"
                 "毛孔粗细原因：\r\n过敏原因：\r\n其它说明：定期补水"));
    EXPECT_EQ(home->read("SkinConditions.ini", "qt", u8("定期补水")), "0");

    // The next picker reads the lists back in file order, with the suggestion.
    TFpflx again;
    EXPECT_EQ(again.entries(1), (QStringList{u8("缺水"), u8("毛孔粗大")}));
    // The remark typed into the earlier picker has become a suggestion.
    EXPECT_EQ(again.ComboBox1->count(), 1);

    // Through the editor's button.
    zd::ModalRun::setNextHandler([](QDialog& d) {
        auto* p = qobject_cast<TFpflx*>(&d);
        ASSERT_NE(p, nullptr);
        p->save();
    });
    TF_Member_Basic_Add editor;
    ASSERT_TRUE(editor.SpeedButton5->isEnabled());
    // click() returns once the handler has saved the dialog, so the memo can be read on the next
    // line.
    editor.SpeedButton5->click();
    EXPECT_TRUE(editor.Memo1->toPlainText().startsWith(u8("皮肤类型：")));
}
