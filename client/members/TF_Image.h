#pragma once

#include <QDialog>
#include <QImage>

class QLabel;

// "浏览图片": one picture at full size; a double-click on it or Esc closes.
class TF_Image : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Image(const QImage& image, QWidget* parent = nullptr);

    QLabel* Image1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
