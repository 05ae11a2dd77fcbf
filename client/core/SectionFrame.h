#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QGridLayout;
class QLabel;
class QToolButton;

// A section of the main window: a panel of picture buttons centred in the frame and a corner
// picture. The buttons run entries of the window table. A subsystem whose own frame does not
// exist yet gets this frame with its table buttons.
class SectionFrame : public QFrame
{
    Q_OBJECT
public:
    // The frame's control name, e.g. "F_Member1", and its title.
    SectionFrame(const QString& name, const QString& title, const QColor& color, QWidget* parent = nullptr);

    // The stand-in for a subsystem's frame: every table entry of this frame, four a row.
    static SectionFrame* standIn(const QString& name, const QString& title, const QColor& color,
                                 QWidget* parent = nullptr);

    // AdvShapeButton<number>, running entryName when clicked.
    QToolButton* addButton(int row, int column, int number, const QString& caption, const QString& entryName);
    QWidget* panel() const { return panel_; }
    QLabel* cornerPicture() const { return corner_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void place();

    QColor color_;
    QWidget* panel_;
    QGridLayout* grid_;
    QLabel* corner_;
};
