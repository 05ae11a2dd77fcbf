/*
 * Shows a member's photos as a strip of thumbnails with one large picture and its texts below.
 * load reads the rows into m_photos and hands the list to the strip; choose and showFullSize then
 * use one index for both, so the two must keep the same order. A click on a thumbnail leads to
 * choose, a double-click on the large picture to showFullSize.
 */
#include "client/members/TF_Member_Photo.h"

#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/members/TF_Image.h"
#include "client/members/TFhyzp.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/ModalRun.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TF_Member_Photo::TF_Member_Photo(QWidget* parent)
    : QDialog(parent), Strip(new PhotoStrip(QPoint(4, 0), QPoint(6, 7), QPoint(8, 103))),
      Image1(makeControl<QLabel>("Image1")), Edit1(makeControl<QLineEdit>("Edit1")),
      Memo1(makeControl<QPlainTextEdit>("Memo1"))
{
    setObjectName(u"F_Member_Photo"_s);
    setWindowTitle(u"查看会员照片"_s);
    Image1->setFixedSize(640, 400);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::Box);
    // A QLabel has no double-click signal, so the dialog watches the label's events in
    // eventFilter.
    Image1->installEventFilter(this);
    Edit1->setReadOnly(true);
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(70);
    auto* form = new QFormLayout;
    form->addRow(u"简要说明："_s, Edit1);
    form->addRow(u"详细说明："_s, Memo1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Strip);
    layout->addWidget(Image1, 0, Qt::AlignHCenter);
    layout->addLayout(form);
    connect(Strip, &PhotoStrip::clicked, this, &TF_Member_Photo::choose);
}

bool TF_Member_Photo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        showFullSize();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// A failed query returns before m_photos is touched, so the earlier photos stay.
bool TF_Member_Photo::load(const QString& memberId)
{
    zd::HourglassGuard hourglass;
    zd::ClientDataSet rows;
    if (!Select_SQL(memberPhotosSql(memberId), rows))
        return false;
    m_photos.clear();
    for (int r = 0; r < rows.recordCount(); ++r) {
        const zd::RecordRef row = rows.record(r);
        const QByteArray bytes = row.value(rows.fieldIndex(u"Member_Photo"_s)).toByteArray();
        // Bytes that can't be decoded give a null QImage, but the entry is kept with its texts.
        m_photos.append(
            {bytes, QImage::fromData(bytes), row.asString(u"Photo_Simple"), row.asString(u"Photo_Detailed")});
    }
    Strip->setPhotos(m_photos);
    if (m_photos.isEmpty())
        return false;
    // Opens on the last row of the query: with three photos, index 2.
    choose(int(m_photos.size()) - 1);
    return true;
}

void TF_Member_Photo::choose(int index)
{
    if (index < 0 || index >= m_photos.size())
        return;
    Strip->select(index);
    showScaled(Image1, m_photos[index].image);
    Edit1->setText(m_photos[index].title);
    Memo1->setPlainText(m_photos[index].description);
}

void TF_Member_Photo::showFullSize()
{
    // The strip's selection may be no valid index, so it is checked before m_photos is read.
    const int i = Strip->selected();
    if (i < 0 || i >= m_photos.size())
        return;
    TF_Image viewer(m_photos[i].image, this);
    zd::execModal(viewer);
}
