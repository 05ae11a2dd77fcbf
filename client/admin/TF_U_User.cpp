/*
 * Edits one operator, new or existing, and sends him to the server as a one-row packet. The list
 * in rightsGroups() drives the whole rights side: it names the packet's columns, fills the tree
 * and fixes the index by which loaded and edited rights strings are matched. The constructor
 * leaves the window ready for a new operator; setOperator(), called before the window is shown,
 * switches it to editing. save() checks the fields, fills the packet and closes the window only
 * after the server call succeeded.
 */
#include "client/admin/TF_U_User.h"

#include "client/core/Loaders.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/CheckTree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The order is part of the data: a group's index is its index in the tree and in the rights
// arrays, and a label's index is the position of its flag in the rights string. A label inserted
// in the middle would shift the meaning of strings already stored. The std::array<QString, 6>
// parameters and members must keep the same size as this list.
const QList<RightsGroup>& rightsGroups()
{
    static const QList<RightsGroup> groups = {
        {QStringLiteral("M_Consume"),
         QStringLiteral("一、会员消费"),
         {QStringLiteral("1、添加会员"), QStringLiteral("2、修改会员"), QStringLiteral("3、添加消费"),
          QStringLiteral("4、会员消费时修改本单积分"), QStringLiteral("5、消费时修改护理的单价及折扣"),
          QStringLiteral("6、消费时修改产品的单价及折扣"), QStringLiteral("7、消费时允许挂帐或欠款"),
          QStringLiteral("8、消费结帐时允许优惠"), QStringLiteral("9、单据作废"),
          QStringLiteral("10、套餐续费"), QStringLiteral("11、套餐退费"), QStringLiteral("12、会员回款"),
          QStringLiteral("13、储值交费"), QStringLiteral("14、储值退费"), QStringLiteral("15、积分增加"),
          QStringLiteral("16、积分减少"), QStringLiteral("17、提醒操作"),
          QStringLiteral("18、会员消费时修改提成")}},
        {QStringLiteral("Member"),
         QStringLiteral("二、会员管理"),
         {QStringLiteral("1、添加会员"), QStringLiteral("2、修改会员"), QStringLiteral("3、删除会员"),
          QStringLiteral("4、打印会员信息"), QStringLiteral("5、导出会员信息"),
          QStringLiteral("6、导入会员信息"), QStringLiteral("7、会员换卡"), QStringLiteral("8、会员交费"),
          QStringLiteral("9、意向会员管理"), QStringLiteral("10、会员提醒操作"),
          QStringLiteral("11、会员挂失\\解挂")}},
        {QStringLiteral("Report"),
         QStringLiteral("三、统计报表"),
         {QStringLiteral("1、会员消费统计"), QStringLiteral("2、会员交费统计"),
          QStringLiteral("3、会员消费分析"), QStringLiteral("4、员工提成统计"),
          QStringLiteral("5、历史交班查询"), QStringLiteral("6、综合统计"), QStringLiteral("7、商品销售统计"),
          QStringLiteral("8、产品消费明细显示成本")}},
        {QStringLiteral("Stock"),
         QStringLiteral("四、库存管理"),
         {QStringLiteral("1、供货商设置"), QStringLiteral("2、期初建帐"), QStringLiteral("3、商品进货"),
          QStringLiteral("4、商品退货"), QStringLiteral("5、分店调拨"), QStringLiteral("6、库存查询"),
          QStringLiteral("7、产品变动查询"), QStringLiteral("8、显示成本价、进价、利润"),
          QStringLiteral("9、采购进货统计"), QStringLiteral("10、修改成本价")}},
        {QStringLiteral("Basic_Settings"),
         QStringLiteral("五、基本信息"),
         {QStringLiteral("1、服务项目设置"), QStringLiteral("2、产品设置"), QStringLiteral("3、套餐设置"),
          QStringLiteral("4、会员卡类型设置"), QStringLiteral("5、提成方案设置"),
          QStringLiteral("6、促销方案设置"), QStringLiteral("7、员工信息设置"),
          QStringLiteral("8、操作员设置"), QStringLiteral("9、床位设置"), QStringLiteral("10、分店设置")}},
        {QStringLiteral("System"),
         QStringLiteral("六、系统设置"),
         {QStringLiteral("1、备份数据库"), QStringLiteral("2、恢复数据库"), QStringLiteral("3、积分设置"),
          QStringLiteral("4、系统参数设置"), QStringLiteral("5、打印设置"), QStringLiteral("6、查看日志"),
          QStringLiteral("7、清除日志"), QStringLiteral("8、设置表格显示列"),
          QStringLiteral("9、会员信息显示所有分店会员")}},
    };
    return groups;
}

namespace {

// Holds the one branch dialog shared by all editors. Being a local static it is built on first
// use, so setBranchDialog() works however early it is called; until then the function is empty and
// addBranch() shows its notice.
TF_U_User::BranchDialog& branchDialog()
{
    static TF_U_User::BranchDialog dialog;
    return dialog;
}

// The one-row packet Update_Users takes.
void defineOperatorPacket(zd::ClientDataSet& cds)
{
    using zd::FieldType;
    // 0 adds an operator, 1 changes the one named by id; save() sets both from m_editing.
    cds.addFieldDef(QStringLiteral("zt"), FieldType::Integer);
    cds.addFieldDef(QStringLiteral("id"), FieldType::String, 50);
    cds.addFieldDef(QStringLiteral("U_Name"), FieldType::String, 50);
    cds.addFieldDef(QStringLiteral("U_Pass"), FieldType::String, 50);
    cds.addFieldDef(QStringLiteral("Chain_ID"), FieldType::String, 20);
    cds.addFieldDef(QStringLiteral("Chain_Name"), FieldType::String, 200);
    // Taking the columns from rightsGroups() keeps the packet and the tree in step. Each string
    // may have 50 characters; the longest group, M_Consume, has 18 labels and so needs 18.
    for (const RightsGroup& g : rightsGroups())
        cds.addFieldDef(g.column, FieldType::String, 50);
    // Creates the dataset from the definitions above, so every field has to be defined before this
    // call.
    cds.createDataSet();
}

} // namespace

TF_U_User::TF_U_User(QWidget* parent)
    : QDialog(parent), Edit1(new QLineEdit(this)), Edit2(new QLineEdit(this)), Edit3(new QLineEdit(this)),
      ComboBox1(new QComboBox(this)), BranchButton(new QToolButton(this)),
      CheckBox1(new QCheckBox(QStringLiteral("设置权限"), this)),
      GroupBox1(new QGroupBox(QStringLiteral("操作员权限"), this)), CheckTree1(new zd::CheckTree(GroupBox1)),
      BitBtn1(new QPushButton(QStringLiteral("保存"), this)),
      BitBtn2(new QPushButton(QStringLiteral("退出"), this)), CDS(makeControl<zd::ClientDataSet>("CDS", this))
{
    setObjectName(QStringLiteral("F_U_User"));
    setWindowTitle(QStringLiteral("增加操作员"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3->setObjectName(QStringLiteral("Edit3"));
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    BranchButton->setObjectName(QStringLiteral("BranchButton"));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    CheckTree1->setObjectName(QStringLiteral("CheckTree1"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    Edit2->setEchoMode(QLineEdit::Password);
    Edit3->setEchoMode(QLineEdit::Password);
    // Has to come before the fitToField() calls, which look up U_Name and U_Pass in this dataset.
    defineOperatorPacket(*CDS);
    fitToField(Edit1, *CDS, QStringLiteral("U_Name"));
    fitToField(Edit2, *CDS, QStringLiteral("U_Pass"));
    fitToField(Edit3, *CDS, QStringLiteral("U_Pass"));
    BranchButton->setText(QStringLiteral("+"));
    // Enter belongs to the fields' own order; no button takes it.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);

    auto* fields = new QGridLayout;
    const auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    fields->addWidget(label("操作员名称："), 0, 0);
    fields->addWidget(Edit1, 0, 1, 1, 2);
    fields->addWidget(label("操作员密码："), 1, 0);
    fields->addWidget(Edit2, 1, 1, 1, 2);
    fields->addWidget(label("请确认密码："), 2, 0);
    fields->addWidget(Edit3, 2, 1, 1, 2);
    fields->addWidget(label("所属分店："), 3, 0);
    fields->addWidget(ComboBox1, 3, 1);
    fields->addWidget(BranchButton, 3, 2);
    fields->setColumnStretch(1, 1);

    auto* rights = new QVBoxLayout(GroupBox1);
    rights->setContentsMargins(6, 4, 6, 6);
    rights->addWidget(CheckTree1);
    // Groups are added in list order, which makes the tree's group index the same g that
    // setFlags(), isChanged() and flags() are called with later.
    for (const RightsGroup& g : rightsGroups())
        CheckTree1->addGroup(g.caption, g.labels);
    GroupBox1->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox1);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->addWidget(GroupBox1, 1);
    layout->addStretch();
    setFixedSize(kWidth, kHeight);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, ComboBox1);
    setTabOrder(ComboBox1, BranchButton);
    setTabOrder(BranchButton, CheckBox1);
    setTabOrder(CheckBox1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, CheckTree1);

    // Fills the combo box and chainIds side by side: save() finds the Chain_ID by the index of the
    // chosen entry, so the two must stay equally long and in the same order.
    Load_Chain(ComboBox1, chainIds);
    // With no branches the index is -1, which save() refuses until addBranch() has supplied one.
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);

    setWindowKeys(this, {Edit1, Edit2, Edit3}, [this] { save(); });
    connect(CheckBox1, &QCheckBox::toggled, this, &TF_U_User::showRights);
    connect(BranchButton, &QToolButton::clicked, this, &TF_U_User::addBranch);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_U_User::save);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TF_U_User::setOperator(const QString& operatorId, const QString& name, const QString& chainName,
                            const std::array<QString, 6>& rights)
{
    setWindowTitle(QStringLiteral("修改操作员"));
    id = operatorId;
    Edit1->setText(name);
    Edit2->clear();
    Edit3->clear();
    Edit2->setPlaceholderText(QStringLiteral("不修改请留空"));
    Edit3->setPlaceholderText(QStringLiteral("不修改请留空"));
    // findText() gives -1 for a name that is not in the list. The combo box then shows no choice,
    // and save() asks for a branch instead of sending a wrong one.
    ComboBox1->setCurrentIndex(ComboBox1->findText(chainName));
    // Kept apart from the tree, since the tree knows only checked and unchecked; rightsString()
    // returns these originals for the groups left alone.
    m_loaded = rights;
    m_editing = true;
    for (int g = 0; g < int(rights.size()); ++g)
        CheckTree1->setFlags(g, rights[size_t(g)]);
}

void TF_U_User::showRights(bool on)
{
    GroupBox1->setVisible(on);
    // The window has a fixed size, so showing the group alone would not make room for it; the
    // height goes from 246 to 454 and back.
    setFixedSize(kWidth, on ? kHeightWithRights : kHeight);
}

// For a new operator the string always comes from the tree, even for a group nobody touched. With
// the first and third right of Member checked, its 11 labels give "10100000000".
QString TF_U_User::rightsString(int g) const
{
    if (m_editing && !CheckTree1->isChanged(g))
        return m_loaded[size_t(g)];
    return CheckTree1->flags(g);
}

bool TF_U_User::save()
{
    if (ComboBox1->currentIndex() < 0) {
        informationBox(QStringLiteral("请选择所属分店！"));
        ComboBox1->setFocus();
        return false;
    }
    // Both sides are trimmed here and the password is trimmed again when sent, so "ab " and "ab"
    // agree and a field holding only spaces counts as empty, which for an existing operator means
    // no change.
    if (Edit2->text().trimmed() != Edit3->text().trimmed()) {
        informationBox(QStringLiteral("两次输入的密码不正确，请重新输入！"));
        Edit2->setFocus();
        return false;
    }
    if (Edit1->text().trimmed().isEmpty()) {
        informationBox(QStringLiteral("请输入操作员名称！"));
        Edit1->setFocus();
        return false;
    }

    zd::ClientDataSet& cds = *CDS;
    // The packet outlives a failed save, so the row of the previous attempt must go before a new
    // one is appended; otherwise the server would get two.
    cds.emptyDataSet();
    cds.append();
    cds.fieldByName(u"zt").setAsInteger(m_editing ? 1 : 0);
    cds.fieldByName(u"id").setAsString(m_editing ? id : QString());
    cds.fieldByName(u"U_Name").setAsString(Edit1->text().trimmed());
    cds.fieldByName(u"U_Pass").setAsString(Edit2->text().trimmed());
    cds.fieldByName(u"Chain_ID").setAsString(chainIds.value(ComboBox1->currentIndex()));
    cds.fieldByName(u"Chain_Name").setAsString(ComboBox1->currentText());
    for (int g = 0; g < rightsGroups().size(); ++g)
        cds.fieldByName(rightsGroups().at(g).column).setAsString(rightsString(g));
    // Ends the edit of the new row, so that datasetVariant() packs a finished record.
    cds.post();

    // On failure the window stays open with everything typed, and the next save() builds the
    // packet afresh from the fields.
    if (!callServer(&TServerMethods1Client::Update_Users, datasetVariant(cds)))
        return false;
    accept();
    return true;
}

void TF_U_User::addBranch()
{
    // Looked up at each click, so a dialog registered after this window was built is still found.
    const BranchDialog& dialog = branchDialog();
    if (!dialog) {
        notProvided(QStringLiteral("分店设置"));
        return;
    }
    QString chainId;
    QString chainName;
    if (!dialog(this, chainId, chainName))
        return;
    // The name and the id are appended together to keep both lists index for index; the new entry
    // is the last one and becomes the choice.
    ComboBox1->addItem(chainName);
    chainIds << chainId;
    ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
}

// Replaces the dialog for every editor, open ones included; an empty function brings the notice
// back.
void TF_U_User::setBranchDialog(BranchDialog dialog)
{
    branchDialog() = std::move(dialog);
}
