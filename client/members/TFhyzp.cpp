/*
 * Lets the user choose a picture file and give it a title and a description. A picture comes in
 * through setPhoto() or through choose() and loadFile(), and is held twice: m_bytes keeps the data
 * as it was read, for the caller, while m_image is decoded for display. save() copies the trimmed
 * texts into m_title and m_description, so title() and description() are to be read after an
 * accepted save. bytes() changes as soon as a file is loaded.
 */
#include "client/members/TFhyzp.h"

#include "client/core/WindowKit.h"
#include "platform/data/GbkText.h"
#include "platform/ui/MessageBox.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Ten Chinese characters at two bytes each, which is the limit the tooltip names, or twenty ASCII
// characters.
constexpr int kTitleBytes = 20;

} // namespace

// A null image clears the label, so no earlier picture is left standing. In a 400 by 300 label a
// 640 by 480 picture fills the area, and a 600 by 600 one becomes 300 by 300. The label's size is
// read at the call, so a later resize does not rescale the picture.
void showScaled(QLabel* label, const QImage& image)
{
    if (image.isNull()) {
        label->setPixmap(QPixmap());
        return;
    }
    label->setPixmap(
        QPixmap::fromImage(image.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

TFhyzp::TFhyzp(QWidget* parent)
    : QDialog(parent), Image1(makeControl<QLabel>("Image1")),
      BitBtn3(makeControl<QPushButton>("BitBtn3", u"选择照片"_s)), Edit1(makeControl<QLineEdit>("Edit1")),
      Memo1(makeControl<QPlainTextEdit>("Memo1")), BitBtn1(makeControl<QPushButton>("BitBtn1", u"保存"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"退出"_s))
{
    setObjectName(u"Fhyzp"_s);
    setWindowTitle(u"选择照片(点击鼠标右键选择)"_s);
    // Fixing the size gives showScaled() its final measurements even before the dialog is first
    // shown.
    Image1->setFixedSize(400, 300);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::Box);
    // QLabel has no signal for a click, so the right button is caught in eventFilter().
    Image1->installEventFilter(this);
    Edit1->setToolTip(u"(最多10个字)"_s);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(u"图片标题："_s));
    titleRow->addWidget(Edit1, 1);
    titleRow->addWidget(BitBtn3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignHCenter);
    layout->addLayout(titleRow);
    layout->addWidget(new QLabel(u"详细说明："_s));
    layout->addWidget(Memo1);
    layout->addWidget(new QLabel(u"提示：最佳照片尺寸640*480,大小300K以下。"_s));
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));

    // The title holds at most 20 GBK bytes: typing past them is undone.
    connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
        QString t = text;
        // Characters are cut from the end, wherever the typing took place: ten Chinese characters
        // and a letter make 21 bytes, and the last character goes.
        while (zd::gbkLength(t) > kTitleBytes)
            t.chop(1);
        // setText() does not emit textEdited, so this handler is not entered again. It moves the
        // cursor to the end, hence the call only when something was cut.
        if (t != text)
            Edit1->setText(t);
    });
    connect(Edit1, &QLineEdit::returnPressed, Memo1, qOverload<>(&QWidget::setFocus));
    connect(BitBtn3, &QPushButton::clicked, this, &TFhyzp::choose);
    connect(BitBtn1, &QPushButton::clicked, this, &TFhyzp::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// The right press on the picture is used up here; every other event takes its normal way.
bool TFhyzp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        choose();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Bytes that cannot be decoded are kept but give a null image, which leaves the picture area
// empty.
void TFhyzp::setPhoto(const QByteArray& bytes, const QString& title, const QString& description)
{
    m_bytes = bytes;
    m_image = QImage::fromData(bytes);
    Edit1->setText(title);
    Memo1->setPlainText(description);
    showPicture();
}

void TFhyzp::showPicture()
{
    showScaled(Image1, m_image);
}

bool TFhyzp::loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        zd::MessageBox::showError(path + u'\n' + file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        zd::MessageBox::show(u"系统提示"_s, u"不能识别该图片文件！"_s, zd::MessageBox::Icon::Information);
        return false;
    }
    // Both members are replaced only after reading and decoding succeeded, so a file that fails
    // leaves the former photo in place.
    m_bytes = bytes;
    m_image = image;
    showPicture();
    return true;
}

void TFhyzp::choose()
{
    const QString path = chooseFileToOpen(this, u"*.jpg *.jpeg *.bmp *.png *.gif"_s);
    // An empty path means no file was chosen, and the present picture stays.
    if (!path.isEmpty())
        loadFile(path);
}

bool TFhyzp::save()
{
    // The test is on the bytes, so a photo handed in through setPhoto() can be saved with new
    // texts without choosing a file again.
    if (m_bytes.isEmpty()) {
        zd::MessageBox::show(u"系统提示"_s, u"请选择照片！"_s, zd::MessageBox::Icon::Information);
        return false;
    }
    m_title = Edit1->text().trimmed();
    m_description = Memo1->toPlainText().trimmed();
    accept();
    return true;
}
