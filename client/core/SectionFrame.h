#pragma once

#include <QColor>
#include <QFrame>
#include <QPointer>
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
    QWidget* panel() const { return m_panel; }
    QLabel* cornerPicture() const { return m_corner; }

    // The button panel starts at the height the leader's panel starts at (the members section
    // leads the others), whatever the number of rows; it stays centred across.
    void followPanelOf(const SectionFrame* leader);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void place();
    // Half the frame's height less half the panel's, less 20 pixels.
    int panelTop(int panelHeight) const;

    QColor m_color;
    QWidget* m_panel;
    QGridLayout* m_grid;
    QLabel* m_corner;
    QPointer<const SectionFrame> m_leader;
};
