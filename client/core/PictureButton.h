#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QToolButton>

// A drawn picture: a rounded tile in the colour with one glyph on it.
QIcon pictureIcon(const QString& glyph, const QColor& color, int size = 48);

// A picture button: the picture above its caption.
class PictureButton : public QToolButton
{
    Q_OBJECT
public:
    PictureButton(const QString& name, const QString& caption, const QIcon& icon, QWidget* parent = nullptr);
};
