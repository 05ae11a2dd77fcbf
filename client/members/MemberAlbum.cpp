/*
 * Keeps a member's photos in memory, shows them side by side in a scrolling strip and exchanges
 * them with the server as one album. MemberAlbum owns the list m_photos; PhotoStrip only draws it
 * and reports clicks, so each change to the list is followed by refresh, which rebuilds the strip
 * and sets the selection. Adding, changing and deleting touch only the list in memory. Stored
 * photos come in through loadStored when the box is ticked, and nothing goes back until saveAlbum
 * is called.
 */
#include "client/members/MemberAlbum.h"

#include "client/core/SysParameters.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/pCCU.h"
#include "client/members/TF_Member_Basic_Add.h"
#include "client/members/TFhyzp.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Distance from one photo to the next: a frame is 125 wide, which leaves a gap of 9.
constexpr int kStep = 134;
const QSize kFrame(125, 100);
const QSize kPicture(120, 90);

// A plain box frame is drawn in the WindowText colour, so changing that one palette role recolours
// the border.
void paintFrame(QFrame* frame, bool selected)
{
    QPalette p = frame->palette();
    p.setColor(QPalette::WindowText, selected ? QColor(Qt::red) : frame->palette().color(QPalette::Dark));
    frame->setPalette(p);
}

} // namespace

QString memberPhotosSql(const QString& memberId)
{
    return u"select * from Member_Photo where Member_ID="_s + QuotedStr(memberId) + u" order by id"_s;
}

// Builds the name of a local copy, for example A1_3.jpg for the third photo of member A1. The id
// becomes part of a file name, so an id that is empty, starts with a dot or contains "..", a
// separator, a wildcard or a control character gives an empty path, which the caller must check
// for.
QString localPhotoPath(const QString& folder, const QString& memberId, int position)
{
    static const QRegularExpression unsafe(u"[\\\\/:*?\"<>|\\x00-\\x1f]"_s);
    const QString id = memberId.trimmed();
    if (id.isEmpty() || id.contains(unsafe) || id.contains(u".."_s) || id.startsWith(u'.'))
        return {};
    return QDir(folder).filePath(id + u'_' + QString::number(position) + u".jpg"_s);
}

PhotoStrip::PhotoStrip(QPoint frameOrigin, QPoint pictureOrigin, QPoint titleOrigin, QWidget* parent)
    : QWidget(parent), m_frameOrigin(frameOrigin), m_pictureOrigin(pictureOrigin), m_titleOrigin(titleOrigin),
      m_area(new QScrollArea), m_content(new QWidget)
{
    m_area->setWidget(m_content);
    // The content keeps the width calculated in setPhotos; once that exceeds the view, the strip
    // scrolls sideways.
    m_area->setWidgetResizable(false);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is titleOrigin.y() + 24 high, so 16 pixels remain for the horizontal scroll bar
    // and the border.
    m_area->setFixedHeight(titleOrigin.y() + 40);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
}

void PhotoStrip::setPhotos(const QList<AlbumPhoto>& photos)
{
    // Forgotten first: the pictures are filtered while they are destroyed.
    m_frames.clear();
    m_pictures.clear();
    qDeleteAll(m_content->children());
    for (int i = 0; i < photos.size(); ++i) {
        // The third photo has i = 2 and is shifted by 268, so with a frame origin of 10 its frame
        // starts at 278.
        const int dx = i * kStep;
        auto* frame = new QFrame(m_content);
        frame->setObjectName(u"Shape"_s + QString::number(i + 1));
        frame->setFrameShape(QFrame::Box);
        frame->setLineWidth(2);
        frame->setGeometry(QRect(m_frameOrigin + QPoint(dx, 0), kFrame));
        auto* picture = new QLabel(m_content);
        picture->setObjectName(u"Image"_s + QString::number(i + 1));
        picture->setAlignment(Qt::AlignCenter);
        picture->setGeometry(QRect(m_pictureOrigin + QPoint(dx, 0), kPicture));
        showScaled(picture, photos[i].image);
        picture->setToolTip(photos[i].description);
        // A QLabel has no click signal; eventFilter turns its mouse events into clicked and
        // doubleClicked.
        picture->installEventFilter(this);
        auto* title = new QLabel(photos[i].title, m_content);
        title->move(m_titleOrigin + QPoint(dx, 0));
        m_frames << frame;
        m_pictures << picture;
    }
    // Three photos with a frame origin of 10 need 10 + 402 + 10 = 422 pixels.
    m_content->resize(m_frameOrigin.x() + int(photos.size()) * kStep + 10, m_titleOrigin.y() + 24);
    // Widgets added to a parent that is already visible stay hidden until they are shown
    // explicitly.
    for (QWidget* w : m_content->findChildren<QWidget*>())
        w->show();
    // The new frames are all unmarked, so the caller has to select again after this method.
    m_selected = -1;
}

// An index outside the strip, such as -1, removes the mark from every frame and scrolls nowhere.
void PhotoStrip::select(int index)
{
    m_selected = index;
    for (int i = 0; i < m_frames.size(); ++i)
        paintFrame(m_frames[i], i == index);
    if (index >= 0 && index < m_frames.size())
        m_area->ensureWidgetVisible(m_frames[index]);
}

bool PhotoStrip::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as objects: a picture being destroyed is no longer a QLabel.
    const auto found = std::find_if(m_pictures.cbegin(), m_pictures.cend(),
                                    [watched](const QLabel* p) { return p == watched; });
    const int index = found == m_pictures.cend() ? -1 : int(found - m_pictures.cbegin());
    if (index >= 0) {
        if (event->type() == QEvent::MouseButtonPress) {
            select(index);
            emit clicked(index);
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            emit doubleClicked(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

MemberAlbum::MemberAlbum(QWidget* editor)
    : QWidget(editor), Button1(makeControl<QPushButton>("Button_Photo_Add", u"添加"_s)),
      Button2(makeControl<QPushButton>("Button_Photo_Modify", u"修改"_s)),
      Button3(makeControl<QPushButton>("Button_Photo_Delete", u"删除"_s)),
      CheckBox1(makeControl<QCheckBox>("CheckBox_Photo", u"显示会员照片"_s)),
      Strip(new PhotoStrip(QPoint(10, 5), QPoint(12, 12), QPoint(14, 115))),
      Panel1(makeControl<QFrame>("Panel_Photo", this)), Panel1Text(new QLabel),
      ProgressBar1(makeControl<QProgressBar>("ProgressBar1")), m_editor(editor)
{
    setObjectName(u"PhotoPage"_s);
    // In a dialog, push buttons are auto-default and could be triggered by Enter in one of the
    // editor's fields.
    for (QPushButton* b : {Button1, Button2, Button3})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button2, Button3, CheckBox1})
        buttons->addWidget(w);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Strip);
    layout->addLayout(buttons);
    layout->addStretch();

    Panel1->setFrameShape(QFrame::Box);
    Panel1->setAutoFillBackground(true);
    auto* panel = new QVBoxLayout(Panel1);
    panel->addWidget(Panel1Text);
    panel->addWidget(ProgressBar1);
    Panel1->setGeometry(60, 30, 300, 70);
    Panel1->hide();

    connect(Button1, &QPushButton::clicked, this, &MemberAlbum::addPhoto);
    connect(Button2, &QPushButton::clicked, this, &MemberAlbum::modifyPhoto);
    connect(Button3, &QPushButton::clicked, this, &MemberAlbum::deletePhoto);
    // modifyPhoto works on the strip's selection, so the double-clicked photo is selected first.
    connect(Strip, &PhotoStrip::doubleClicked, this, [this](int index) {
        Strip->select(index);
        modifyPhoto();
    });
    // clicked follows the operator's action and not setChecked, so setting the box from code
    // neither loads nor clears the album.
    connect(CheckBox1, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            loadStored(memberId());
        else
            clear();
    });
}

// Reads the number from the editor at the time of the call, so a number typed later is picked up.
// With any other kind of parent the result is empty.
QString MemberAlbum::memberId() const
{
    auto* editor = qobject_cast<TF_Member_Basic_Add*>(m_editor);
    return editor ? editor->Edit1->text().trimmed() : QString();
}

// The order matters: setPhotos resets the selection, so select has to come second.
void MemberAlbum::refresh(int select)
{
    Strip->setPhotos(m_photos);
    Strip->select(select);
}

void MemberAlbum::addPhoto()
{
    if (m_photos.size() >= kMaxPhotos) {
        zd::MessageBox::show(u"系统提示"_s, u"最多只能添加12张照片！"_s, zd::MessageBox::Icon::Information);
        return;
    }
    TFhyzp dialog(this);
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    // The original bytes are kept beside the decoded image because saveAlbum uploads the bytes,
    // while the image serves only for display.
    m_photos.append({dialog.bytes(), QImage::fromData(dialog.bytes()), dialog.title(), dialog.description()});
    refresh(int(m_photos.size()) - 1);
}

void MemberAlbum::modifyPhoto()
{
    const int i = Strip->selected();
    if (i < 0 || i >= m_photos.size())
        return;
    TFhyzp dialog(this);
    dialog.setPhoto(m_photos[i].bytes, m_photos[i].title, m_photos[i].description);
    if (zd::execModal(dialog) != QDialog::Accepted)
        return;
    // The entry is replaced as a whole at its old position, so the order of the album does not
    // change.
    m_photos[i] = {dialog.bytes(), QImage::fromData(dialog.bytes()), dialog.title(), dialog.description()};
    refresh(i);
}

void MemberAlbum::deletePhoto()
{
    const int i = Strip->selected();
    if (i < 0 || i >= m_photos.size())
        return;
    if (!zd::MessageBox::confirm(u"系统提示"_s, u"确认要删除该照片吗?"_s))
        return;
    m_photos.removeAt(i);
    // The last remaining photo becomes the selected one, whichever was deleted. An emptied album
    // gives 0 - 1 = -1, which means no selection.
    refresh(int(m_photos.size()) - 1);
}

// Appends the stored photos to those already in the list, up to kMaxPhotos in total. If the query
// fails, the album stays as it was.
bool MemberAlbum::loadStored(const QString& memberId)
{
    zd::ClientDataSet rows;
    if (!Select_SQL(memberPhotosSql(memberId), rows))
        return false;
    Panel1Text->setText(u"正在下载照片...."_s);
    ProgressBar1->setValue(0);
    Panel1->raise();
    Panel1->show();
    // Integer division: three rows give steps of 33 and the bar ends at 99. The test avoids
    // dividing by zero when the member has no photos.
    const int step = rows.recordCount() > 0 ? 100 / rows.recordCount() : 0;
    for (int r = 0; r < rows.recordCount() && m_photos.size() < kMaxPhotos; ++r) {
        const zd::RecordRef row = rows.record(r);
        const QByteArray bytes = row.value(rows.fieldIndex(u"Member_Photo"_s)).toByteArray();
        m_photos.append(
            {bytes, QImage::fromData(bytes), row.asString(u"Photo_Simple"), row.asString(u"Photo_Detailed")});
        ProgressBar1->setValue(ProgressBar1->value() + step);
        // Lets the progress bar repaint during the loop, while clicks and keys are held back so
        // that the operator cannot change the album halfway.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    Panel1->hide();
    refresh(int(m_photos.size()) - 1);
    return true;
}

// Empties only the list in memory; the photos on the server are not touched.
void MemberAlbum::clear()
{
    m_photos.clear();
    refresh(-1);
}

bool MemberAlbum::saveAlbum(const QString& memberId)
{
    // The album is also empty when the photos were never loaded or the box was unticked. Returning
    // here keeps such a save from replacing the stored photos with nothing.
    if (m_photos.isEmpty())
        return true;
    Panel1Text->setText(u"正在保存照片...."_s);
    ProgressBar1->setValue(0);
    Panel1->raise();
    Panel1->show();
    zd::ClientDataSet album;
    album.addFieldDef(u"Member_Photo"_s, zd::FieldType::Blob);
    album.addFieldDef(u"Photo_Simple"_s, zd::FieldType::String, 40);
    album.addFieldDef(u"Photo_Detailed"_s, zd::FieldType::Memo);
    album.createDataSet();
    const QString folder = memberPhotoFolder();
    for (int n = 0; n < m_photos.size(); ++n) {
        const AlbumPhoto& p = m_photos[n];
        album.append();
        album.fieldByName(u"Member_Photo").setAsBytes(p.bytes);
        album.fieldByName(u"Photo_Simple").setAsString(p.title);
        album.fieldByName(u"Photo_Detailed").setAsString(p.description);
        album.post();
        if (SavePhoto) {
            // Positions in file names start at 1 and follow the order of the strip. Opening for
            // writing truncates an earlier copy of the same name.
            const QString path = localPhotoPath(folder, memberId, n + 1);
            QDir().mkpath(folder);
            QFile file(path);
            // A copy that cannot be written does not stop the upload.
            if (!path.isEmpty() && file.open(QIODevice::WriteOnly))
                file.write(p.bytes);
        }
    }
    // One call stores the whole album, so a refusal (a picture too large) leaves the stored one.
    const Variant v1 = datasetVariant(album);
    const bool saved = callServer(&TServerMethods1Client::Update_Image, memberId, QString(), QString(), v1);
    ProgressBar1->setValue(100);
    // Hidden after success and failure alike; m_photos is kept either way, so a failed save can be
    // repeated.
    Panel1->hide();
    return saved;
}
