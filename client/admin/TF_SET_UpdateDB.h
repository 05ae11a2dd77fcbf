#pragma once

#include <QDialog>

class QPushButton;

// The database upgrade "升级数据库": asks the server to bring its database up to date.
class TF_SET_UpdateDB : public QDialog
{
public:
    explicit TF_SET_UpdateDB(QWidget* parent = nullptr);

    // "开始升级数据库": the upgrade in the call pattern; the window stays open.
    void upgrade();

    QPushButton* Button1;
};
