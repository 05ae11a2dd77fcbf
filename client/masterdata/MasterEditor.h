#pragma once

#include "client/core/pCCU.h"
#include "platform/data/FieldType.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace zd {
class ClientDataSet;
}

// One check of an editor's save. Checks run in the order they were added; the first whose
// `fails` answers true shows its message (its caption, the information icon), puts the focus
// into `focus` and stops the save.
struct EditorCheck
{
    std::function<bool()> fails;
    QString message;
    QString caption;
    QWidget* focus = nullptr;
};

// A server method that takes the editor's one-row packet: Update_Services, Update_Card_type...
using PacketMethod = int (TServerMethods1Client::*)(QString&, const Variant&);

// What makes a master-data editor of its kind.
struct MasterEditorConfig
{
    QString name;          // the window's control name, "F_B_Services_Add"
    QString addCaption;    // "服务项目添加"
    QString changeCaption; // "修改服务项目"
    QString groupCaption;  // the first group box, "基本信息"
    QString codeLabel;     // "项目编号："
    QString codeField;     // the packet's code field; its size limits the code edit
    // The proposed code of a new record: AutoID over this table and column; no proposal when the
    // table is empty.
    QString codeTable;
    QString codeColumn;
    QList<zd::FieldDef> packet; // every field of the packet, zt among them
    PacketMethod method = nullptr;
    bool continueAdd = false;      // offers "保存后继续添加", ticked
    bool enterOnLastSaves = true;  // else Enter in the last field moves to "保存(F5)"
    bool codeFixedOnChange = true; // else a change may give the record a new code
};

// The radio pair "可用" (the default) / "禁用" of a record's disabled flag.
class UsableChoice : public QWidget
{
    Q_OBJECT
public:
    explicit UsableChoice(QWidget* parent = nullptr);
    QRadioButton* RadioButton1; // 可用
    QRadioButton* RadioButton2; // 禁用
    bool disabledChosen() const;
    void choose(bool disabled);
};

// The master-data editor: a modal dialog with the code and the entity's fields in labelled rows
// of group boxes, "保存(F5)", "退出(Esc)" and, where the entity has it, "保存后继续添加".
// Enter walks the fields (code first), F5 saves, Esc closes without saving. An entity's editor
// is a subclass that adds its fields, its checks and its Enter order in its constructor and
// says how a list row fills the fields, how the fields fill the packet and what a reset after
// "保存后继续添加" clears.
class MasterEditor : public QDialog
{
    Q_OBJECT
public:
    const MasterEditorConfig& config() const { return m_config; }

    QGroupBox* GroupBox1;
    QLineEdit* Edit1;     // the code
    QCheckBox* CheckBox1; // 保存后继续添加; null where the entity has none
    QPushButton* BitBtn1; // 保存(F5)
    QPushButton* BitBtn2; // 退出(Esc)
    zd::ClientDataSet* CDS;

    // A new record: the caption for adding and the proposed code.
    void startNew();
    // Changing the record on which the list's dataset stands: the change caption, the fields
    // from the row, the code fixed, "保存后继续添加" unticked and hidden.
    void beginChange(const zd::ClientDataSet& row);
    // Not changing a record; the code field is editable then (and, where the entity allows,
    // also for a change).
    bool isNew() const;
    // The code the proposal rule gives now.
    QString proposeCode() const;

    // "保存(F5)": the checks in order, the packet (zt 0 for a new record, 1 for a changed one) to
    // the server in the call pattern. On success the dialog ends with OK, or, for a new record
    // with "保存后继续添加" ticked, stays open with its fields reset, a new code and the focus in
    // the code. False when a check or the server refused; the input stays as it was.
    bool save();
    // Records the server stored since the dialog opened: a list refreshes when it is above 0,
    // also when the dialog ended without OK after saves with "保存后继续添加".
    int savedCount() const { return m_saved; }

    // The field whose text another area's editor reads back after a stand-alone run.
    QLineEdit* nameEdit() const { return m_nameEdit; }

protected:
    MasterEditor(MasterEditorConfig config, QWidget* parent);

    // "label field unit" as the next row of the group (the first group when none is given).
    void addRow(const QString& label, QWidget* field, QWidget* unit = nullptr, QGroupBox* group = nullptr);
    // A further group box below the others.
    QGroupBox* addGroup(const char* name, const QString& caption);
    // The Enter order of the fields after the code; called once, when every field exists.
    void setEnterOrder(const QList<QWidget*>& fields);
    void addCheck(const EditorCheck& check);
    void setNameEdit(QLineEdit* edit) { m_nameEdit = edit; }
    // A check that the field's trimmed text is not empty.
    void requireText(QLineEdit* edit, const QString& message, const QString& caption);

    // The fields from the list's current row.
    virtual void loadRecord(const zd::ClientDataSet& row) = 0;
    // Every field of the packet's appended row but zt.
    virtual void fillPacket(zd::ClientDataSet& packet) const = 0;
    // The fields a "保存后继续添加" returns to their defaults; the code is proposed afterwards.
    virtual void resetForNext() {}
    // Sends the packet; editors with more than one packet send them all here.
    virtual bool send();

private:
    QGridLayout* rowsOf(QGroupBox* group);
    void addButtonRow();

    MasterEditorConfig m_config;
    QList<EditorCheck> m_checks;
    QLineEdit* m_nameEdit = nullptr;
    int m_saved = 0;
    bool m_changing = false;
};

// The editor for one new record on its own, for another area's editor: no "保存后继续添加".
// The saved name, trimmed, when it ended with OK; empty otherwise.
QString runStandAlone(MasterEditor& editor);
