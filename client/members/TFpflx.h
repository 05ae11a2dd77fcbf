#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QAbstractButton;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "编辑皮肤状况": entries of six lists ticked (the skin type chosen) into a text for the member's
// skin-condition memo; the lists live in "SkinConditions.ini" and are edited here.
class TFpflx : public QDialog
{
    Q_OBJECT
public:
    explicit TFpflx(QWidget* parent = nullptr);

    // One list: its section, caption, whether one entry is chosen, and its limits.
    struct List
    {
        const char* section;
        const char* caption;
        bool single;
        int columns;
        int maxEntries;
        int maxBytes; // of an entry in GBK
        QGroupBox* box = nullptr;
        QGridLayout* grid = nullptr;
        QList<QAbstractButton*> entries;
    };
    static constexpr int kLists = 6;

    // "编辑" of list `index`: the panel with its entries in the memo.
    void editList(int index);
    // The panel's "保存": checks the memo against the list's limits, then stores and shows it.
    bool saveList();
    // "保存": TempStr composed, the suggestions of "其它说明：" stored, OK.
    void save();
    // The entries of a list as shown.
    QStringList entries(int index) const;
    // Ticks (or chooses) the entry of that text.
    void tick(int index, const QString& text);

    QString TempStr;
    List lists[kLists];
    QComboBox* ComboBox1; // 其它说明
    QPushButton* BitBtn1; // 保存
    QPushButton* BitBtn2; // 取消
    QFrame* Panel1;
    QLabel* PanelTitle;
    QPlainTextEdit* Memo1;
    QPushButton* Button1; // panel 保存
    QPushButton* Button2; // panel 退出

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill(int index, const QStringList& texts);

    int m_editing = -1;
    QPoint m_dragFrom;
};
