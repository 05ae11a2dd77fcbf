#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QWidget;

namespace zd {

// A notice that pops up at the bottom right of the screen without taking the focus: a small
// frameless window with a title, centred text and a close button, on a gradient. It closes by
// itself after the timeout (through Clock). With cascading on, a new notice stacks above the
// ones still open; otherwise it replaces them.
class PopupNotice : public QObject
{
    Q_OBJECT
public:
    struct Record
    {
        QString title;
        QString text;
    };

    explicit PopupNotice(QObject* parent = nullptr);
    ~PopupNotice() override;

    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }
    void setText(const QString& text) { text_ = text; }
    QString text() const { return text_; }
    void setTimeout(int ms) { timeoutMs_ = ms; }
    int timeout() const { return timeoutMs_; }
    void setSize(const QSize& size) { size_ = size; }
    QSize size() const { return size_; }
    void setColors(const QColor& top, const QColor& bottom);
    void setCascade(bool on) { cascade_ = on; }
    bool cascade() const { return cascade_; }

    // Shows one notice with the current title and text and returns its window, which deletes
    // itself when it closes.
    QWidget* showPopup();
    QWidget* showPopup(const QString& text);

    // The windows of this notice still open, oldest first.
    QList<QWidget*> windows() const;
    void closeAll();

    // Every notice shown by any PopupNotice, oldest first (the last few hundred only).
    static QList<Record> records();
    static void clearRecords();

private:
    int freeSlot() const;

    QString title_;
    QString text_;
    int timeoutMs_ = 10000;
    QSize size_{220, 120};
    QColor top_{0x99, 0xCC, 0xFF};
    QColor bottom_{Qt::white};
    bool cascade_ = true;
    QList<QPointer<QWidget>> windows_;
};

} // namespace zd
