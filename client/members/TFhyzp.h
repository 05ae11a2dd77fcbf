#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "选择照片(点击鼠标右键选择)": one album photo, its picture loaded from a file as its bytes, with
// a title and a description. OK once a picture is there.
class TFhyzp : public QDialog
{
    Q_OBJECT
public:
    explicit TFhyzp(QWidget* parent = nullptr);

    // The photo to change; the picture is read from the bytes.
    void setPhoto(const QByteArray& bytes, const QString& title, const QString& description);
    // Loads a picture file into the picture area; false (after the message) when it is not one.
    bool loadFile(const QString& path);
    // "选择照片": the file dialog.
    void choose();
    // "保存".
    bool save();

    QByteArray bytes() const { return m_bytes; }
    QString title() const { return m_title; }
    QString description() const { return m_description; }

    QLabel* Image1;
    QPushButton* BitBtn3; // 选择照片
    QLineEdit* Edit1;     // title
    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPicture();

    QByteArray m_bytes;
    QImage m_image;
    QString m_title;
    QString m_description;
};

// The picture shown centred and proportional, stretched to the label's size.
void showScaled(QLabel* label, const QImage& image);
