/*
 * Runs a dialog that turns ticked entries of six skin lists, plus a free remark, into one text
 * left in TempStr. An entry is a key in the list's ini section: fill() turns the keys into
 * buttons, and the button texts are then the working copy that entries(), tick() and save() read.
 * Editing runs from editList(), which loads the floating panel and records the list in m_editing,
 * to saveList(), which checks, stores and rebuilds that list. List edits reach the file at once,
 * even if the dialog is later cancelled, while the remark suggestions are written only by save().
 */
#include "client/members/TFpflx.h"

#include "client/core/WindowKit.h"
#include "platform/data/GbkText.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

zd::IniFile skinIni()
{
    return zd::IniFile(zd::SettingsDir::filePath(u"SkinConditions.ini"_s));
}

// The remark suggestions sit in a section of their own, beside the six sections named in the lists
// table.
const QString kOther = u"qt"_s;

} // namespace

// The table gives, per list, section, caption, single choice, grid columns, most entries and most
// GBK bytes per entry. Skin_lx, for instance, takes one choice out of at most 7 entries of 6
// bytes, which is three Chinese characters. List 0 must stay the first row, because save() writes
// it apart from the others.
TFpflx::TFpflx(QWidget* parent)
    : QDialog(parent), lists{{"Skin_lx", "皮肤类型", true, 7, 7, 6, nullptr, nullptr, {}},
                             {"Skin_gc", "皮肤观察", false, 6, 15, 10, nullptr, nullptr, {}},
                             {"Skin_mc", "面疮原因", false, 5, 10, 10, nullptr, nullptr, {}},
                             {"Skin_zw", "皱纹原因", false, 4, 8, 14, nullptr, nullptr, {}},
                             {"Skin_mk", "毛孔粗细原因", false, 5, 4, 14, nullptr, nullptr, {}},
                             {"Skin_gm", "过敏原因", false, 4, 8, 14, nullptr, nullptr, {}}},
      ComboBox1(makeControl<QComboBox>("ComboBox1")), BitBtn1(makeControl<QPushButton>("BitBtn1", u"保存"_s)),
      BitBtn2(makeControl<QPushButton>("BitBtn2", u"取消"_s)), Panel1(makeControl<QFrame>("Panel1", this)),
      PanelTitle(new QLabel), Memo1(makeControl<QPlainTextEdit>("Memo1")),
      Button1(makeControl<QPushButton>("Button1", u"保存"_s)),
      Button2(makeControl<QPushButton>("Button2", u"退出"_s))
{
    setObjectName(u"Fpflx"_s);
    setWindowTitle(u"编辑皮肤状况"_s);
    auto* layout = new QVBoxLayout(this);
    const zd::IniFile ini = skinIni();
    for (int i = 0; i < kLists; ++i) {
        List& l = lists[i];
        l.box = new QGroupBox(QString::fromUtf8(l.caption));
        auto* boxLayout = new QHBoxLayout(l.box);
        l.grid = new QGridLayout;
        boxLayout->addLayout(l.grid, 1);
        auto* edit =
            makeControl<QPushButton>(QByteArray("Edit_" + QByteArray(l.section)).constData(), u"编辑"_s);
        // Push buttons in a QDialog are auto-default, so without this Enter could press an edit
        // button.
        edit->setAutoDefault(false);
        boxLayout->addWidget(edit, 0, Qt::AlignTop);
        // The index is captured by value, since `i` is gone by the time the button is clicked.
        connect(edit, &QPushButton::clicked, this, [this, i] { editList(i); });
        layout->addWidget(l.box);
        fill(i, ini.keys(QString::fromLatin1(l.section)));
    }
    ComboBox1->setEditable(true);
    // Enter must not add typed text to the suggestions; save() adds a new remark itself.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems(ini.keys(kOther));
    // Adding items to an empty combo box selects the first one, so the text is cleared; otherwise
    // save() would put an unchosen remark into the result.
    ComboBox1->setCurrentText(QString());
    // In an editable combo box the keys are typed into the inner line edit, so the filter for
    // Delete is set on both objects.
    ComboBox1->installEventFilter(this);
    ComboBox1->lineEdit()->installEventFilter(this);
    auto* other = new QHBoxLayout;
    other->addWidget(new QLabel(u"其它说明："_s));
    other->addWidget(ComboBox1, 1);
    layout->addLayout(other);
    layout->addLayout(buttonRow({BitBtn1, BitBtn2}));

    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setAutoFillBackground(true);
    PanelTitle->setAutoFillBackground(true);
    PanelTitle->setCursor(Qt::SizeAllCursor);
    // A label has no dragging of its own; eventFilter() moves the panel from the mouse events of
    // its title.
    PanelTitle->installEventFilter(this);
    auto* panel = new QVBoxLayout(Panel1);
    panel->addWidget(PanelTitle);
    panel->addWidget(Memo1, 1);
    panel->addLayout(buttonRow({Button1, Button2}));
    resize(760, 640);
    // Panel1 belongs to no layout, so it keeps this geometry and floats over the lists. It starts
    // centred across the dialog: 250 + 260 + 250 makes the width of 760.
    Panel1->setGeometry(250, 120, 260, 300);
    Panel1->hide();

    connect(Button1, &QPushButton::clicked, this, &TFpflx::saveList);
    connect(Button2, &QPushButton::clicked, Panel1, &QWidget::hide);
    connect(BitBtn1, &QPushButton::clicked, this, &TFpflx::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Replaces the buttons of one list. The new ones start unchecked, so earlier ticks in that list do
// not survive a call. Deleting a widget also takes it out of its grid, which leaves the cells free
// for the new buttons.
void TFpflx::fill(int index, const QStringList& texts)
{
    List& l = lists[index];
    qDeleteAll(l.entries);
    l.entries.clear();
    // The group makes the radio buttons exclude one another; the check boxes need none.
    auto* group = l.single ? new QButtonGroup(l.box) : nullptr;
    for (int k = 0; k < texts.size(); ++k) {
        QAbstractButton* b = l.single ? static_cast<QAbstractButton*>(new QRadioButton(texts[k]))
                                      : static_cast<QAbstractButton*>(new QCheckBox(texts[k]));
        if (group)
            group->addButton(b);
        // Cells fill row by row: with 6 columns, entry 8 lands in row 1, column 2.
        l.grid->addWidget(b, k / l.columns, k % l.columns);
        l.entries << b;
    }
}

QStringList TFpflx::entries(int index) const
{
    QStringList out;
    for (const QAbstractButton* b : lists[index].entries)
        out << b->text();
    return out;
}

// Compares the whole text exactly. A text that matches no entry changes nothing, and ticks already
// set in a multiple-choice list stay.
void TFpflx::tick(int index, const QString& text)
{
    for (QAbstractButton* b : lists[index].entries)
        if (b->text() == text)
            b->setChecked(true);
}

bool TFpflx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PanelTitle) {
        if (event->type() == QEvent::MouseButtonPress) {
            // Keeps the distance between pointer and panel corner. With the panel at (250,120) and
            // a press at (700,400) it is (450,280); a move to (710,405) then puts the panel at
            // (260,125).
            m_dragFrom = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - Panel1->pos();
            return true;
        }
        // Without mouse tracking, a label gets move events only while a button is held, so no
        // separate drag flag is needed.
        if (event->type() == QEvent::MouseMove) {
            Panel1->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - m_dragFrom);
            return true;
        }
    }
    // Delete takes the chosen suggestion out of the list.
    if ((watched == ComboBox1 || watched == ComboBox1->lineEdit()) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Only text equal to a suggestion is treated this way. For other text the key goes on to
        // the line edit and deletes a character as usual.
        const int at = ComboBox1->findText(ComboBox1->currentText());
        if (at >= 0) {
            ComboBox1->removeItem(at);
            // Removing an item can make a neighbour current, so the text is cleared again. The
            // file keeps the suggestion until save() rewrites the section.
            ComboBox1->setCurrentText(QString());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// `index` must be 0 to 5, as it is used unchecked. It stays in m_editing, which tells saveList()
// where the memo belongs.
void TFpflx::editList(int index)
{
    m_editing = index;
    PanelTitle->setText(QString::fromUtf8(lists[index].caption));
    Memo1->setPlainText(entries(index).join(u'\n'));
    Panel1->raise();
    Panel1->show();
    Memo1->setFocus();
}

bool TFpflx::saveList()
{
    // No list has been opened for editing yet.
    if (m_editing < 0)
        return false;
    const List& l = lists[m_editing];
    const QString caption = QString::fromUtf8(l.caption);
    QStringList lines;
    // Blank lines are dropped. A single-choice entry is trimmed, while the other lists keep the
    // spaces as typed.
    for (const QString& line : Memo1->toPlainText().split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << (l.single ? line.trimmed() : line);
    // Both limits are checked before the file is touched, so a refused memo leaves the stored list
    // as it was and the panel open for correction.
    if (lines.size() > l.maxEntries) {
        zd::MessageBox::show(u"系统提示"_s,
                             caption + u"不能超过"_s + QString::number(l.maxEntries) + u"种！"_s,
                             zd::MessageBox::Icon::Information);
        return false;
    }
    for (const QString& line : lines)
        if (zd::gbkLength(line) > l.maxBytes) {
            // The message counts Chinese characters, two GBK bytes apiece: a limit of 14 bytes is
            // shown as 7.
            zd::MessageBox::show(u"系统提示"_s,
                                 caption + u"不能超过"_s + QString::number(l.maxBytes / 2) + u"个字！"_s,
                                 zd::MessageBox::Icon::Information);
            return false;
        }
    zd::IniFile ini = skinIni();
    const QString section = QString::fromLatin1(l.section);
    // The section is written anew so that removed entries vanish. A failed erase still counts as
    // success if the section does not exist, as for a list never stored before.
    bool written = ini.eraseSection(section) || !ini.sectionExists(section);
    for (int k = 0; k < lines.size() && written; ++k)
        written = ini.writeString(section, lines[k], QString::number(k));
    if (!written)
        zd::MessageBox::showError(ini.path() + u'\n' + ini.errorString());
    fill(m_editing, lines);
    Panel1->hide();
    return written;
}

// Builds lines such as "皮肤类型：A；" joined by CR LF. A list without ticks still adds its caption,
// whereas an empty remark adds no line. TempStr is filled before accept(), so it is ready when the
// dialog closes.
void TFpflx::save()
{
    QString text = QString::fromUtf8(lists[0].caption) + u'：';
    for (const QAbstractButton* b : lists[0].entries)
        if (b->isChecked())
            text += b->text() + u'；';
    for (int i = 1; i < kLists; ++i) {
        text += u"\r\n"_s + QString::fromUtf8(lists[i].caption) + u'：';
        for (const QAbstractButton* b : lists[i].entries)
            if (b->isChecked())
                text += b->text() + u'；';
    }
    const QString other = ComboBox1->currentText().trimmed();
    if (!other.isEmpty())
        text += u"\r\n其它说明："_s + other;
    TempStr = text;

    zd::IniFile ini = skinIni();
    // Rewriting the section makes removals by the Delete key lasting and numbers the remaining
    // suggestions from 0.
    ini.eraseSection(kOther);
    QStringList suggestions;
    for (int k = 0; k < ComboBox1->count(); ++k)
        suggestions << ComboBox1->itemText(k);
    for (int k = 0; k < suggestions.size(); ++k)
        ini.writeString(kOther, suggestions[k], QString::number(k));
    // A new remark takes the next number: after three suggestions numbered 0 to 2 it gets 3. One
    // already listed is not written twice.
    if (!other.isEmpty() && !suggestions.contains(other))
        ini.writeString(kOther, other, QString::number(suggestions.size()));
    accept();
}
