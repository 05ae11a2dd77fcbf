/*
 * Fills the system section with its buttons through the inherited addButton; the class adds no
 * state beyond the button pointers.
 */
#include "client/core/TF_System.h"

#include <QColor>
#include <QToolButton>

TF_System::TF_System(QWidget* parent)
    : SectionFrame(QStringLiteral("F_System1"), QStringLiteral("系统设置"), QColor(0x5B, 0x7F, 0xA8), parent)
{
    // The third argument is the number in the button's own name, not its place in the grid.
    AdvShapeButton5 = addButton(0, 0, 5, QStringLiteral("参数设置"), QStringLiteral("N38"));
    AdvShapeButton3 = addButton(0, 1, 3, QStringLiteral("修改密码"), QStringLiteral("N36"));
    AdvShapeButton4 = addButton(0, 2, 4, QStringLiteral("积分设置"), QStringLiteral("N37"));
    AdvShapeButton6 = addButton(1, 0, 6, QStringLiteral("打印设置"), QStringLiteral("N39"));
    AdvShapeButton7 = addButton(1, 1, 7, QStringLiteral("查看日志"), QStringLiteral("N40"));
    AdvShapeButton8 = addButton(1, 2, 8, QStringLiteral("系统初始化"), QStringLiteral("N41"));
    AdvShapeButton1 =
        addButton(2, 0, 1, QStringLiteral("备份数据库"), QStringLiteral("F_System1.AdvShapeButton1"));
    AdvShapeButton2 =
        addButton(2, 1, 2, QStringLiteral("恢复数据库"), QStringLiteral("F_System1.AdvShapeButton2"));
    // Both buttons are created and then hidden, so their public pointers are set like the rest.
    AdvShapeButton1->hide();
    AdvShapeButton2->hide();
}
