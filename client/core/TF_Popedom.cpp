/*
 * Builds a small warning dialog with an icon, one fixed sentence and a single button that closes
 * it.
 */
#include "client/core/TF_Popedom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TF_Popedom::TF_Popedom(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TF_Popedom"));
    setWindowTitle(QStringLiteral("提示"));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("您没有权限操作该功能！"), this);
    text->setObjectName(QStringLiteral("Label1"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    // The accepted result means only that the message was acknowledged, not that the right was
    // granted.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addSpacing(8);
    row->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(row);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // Must come after the layout is filled, since sizeHint() depends on it. The larger value wins
    // in each direction: a hint of 260 by 140 gives 300 by 140.
    setFixedSize(sizeHint().expandedTo(QSize(300, 130)));
}
