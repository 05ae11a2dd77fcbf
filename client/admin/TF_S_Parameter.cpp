/*
 * Edits the system parameters, which live in three places: the Sys_Parameter table, process-wide
 * variables and local settings files. create() builds the window and hands it out only if
 * loadParameters() could read the table. save() checks the fields, collects them in a Parameters
 * value, writes one SQL statement, and only after its success updates the variables and then the
 * files. Card-reader settings may be refused on their own without holding back the rest.
 */
#include "client/admin/TF_S_Parameter.h"

#include "client/core/IcSettings.h"
#include "client/core/SysParameters.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "client/core/WindowTable.h"
#include "platform/data/ClientDataSet.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>
#include <tuple>

namespace {

const QString kParameterQuery = QStringLiteral("select * from Sys_Parameter");

// What one save writes to Sys_Parameter besides the card-reader columns.
struct Parameters
{
    int birthdayDays = 0;
    int maturityDays = 0;
    int returnDays = 0;
    int nursingDays = 0;
    bool savePhoto = false;
    // Holds the opposite of CheckBox2, which allows fuzzy search: a ticked box is stored as false.
    // Loading and saving both invert it and have to stay in step.
    bool fuzzySelect = false;
    bool stock = false;
    bool useId = false;
    bool creditCard = false;
    bool memberClear = false;
    QString selectTJ;
    bool telephone = false;
    // Two decimals is also what the field shows when the table has no row or no value, and what
    // replaces an entry above 3.
    int decimals = 2;
    int commissionMode = 0;
    bool smsConfirm = false;
};

// Builds one update statement without a where clause, so it sets the values in every row of
// Sys_Parameter. icAssignments must already be in "column=value" form, since it is joined in
// unchanged.
QString parameterSql(const Parameters& p, const QString& icAssignments)
{
    QStringList set = {
        QStringLiteral("MemberBirthday_Remind=%1").arg(p.birthdayDays),
        QStringLiteral("MemberMaturity_Remind=%1").arg(p.maturityDays),
        QStringLiteral("MemberReturn_Remind=%1").arg(p.returnDays),
        QStringLiteral("MemberNursing_Remind=%1").arg(p.nursingDays),
        QStringLiteral("SavePhoto=") + boolSql(p.savePhoto),
        QStringLiteral("FuzzySelect=") + boolSql(p.fuzzySelect),
        QStringLiteral("Stock=") + boolSql(p.stock),
        QStringLiteral("UseID=") + boolSql(p.useId),
        QStringLiteral("CreditCard=") + boolSql(p.creditCard),
        QStringLiteral("MemberClear=") + boolSql(p.memberClear),
        QStringLiteral("SelectTJ=") + QuotedStr(p.selectTJ),
        QStringLiteral("Telephone=") + boolSql(p.telephone),
        QStringLiteral("xsw=%1").arg(p.decimals),
        QStringLiteral("ygtc=%1").arg(p.commissionMode),
        QStringLiteral("SMS_Tx=") + boolSql(p.smsConfirm),
    };
    // An empty string in the list would leave a trailing comma after the join and make the
    // statement invalid.
    if (!icAssignments.isEmpty()) {
        set << icAssignments;
    }
    return QStringLiteral("update Sys_Parameter set ") + set.join(QLatin1Char(','));
}

// Publishes the saved values to the variables the rest of the client reads. It belongs after a
// successful statement, so that memory never runs ahead of the database. Note that stock goes into
// Fkcxs.
void takeValues(const Parameters& p)
{
    MemberBirthday_Remind = p.birthdayDays;
    MemberMaturity_Remind = p.maturityDays;
    MemberReturn_Remind = p.returnDays;
    MemberNursing_Remind = p.nursingDays;
    SavePhoto = p.savePhoto;
    FuzzySelect = p.fuzzySelect;
    Fkcxs = p.stock;
    UseID = p.useId;
    CreditCard = p.creditCard;
    MemberClear = p.memberClear;
    SelectTJ = p.selectTJ;
    Telephone = p.telephone;
    xsw = p.decimals;
    ygtc = p.commissionMode;
    SMS_TX = p.smsConfirm;
}

// The order is part of the stored format: entry i is described by character i of SelectTJ. Moving
// an entry would change the meaning of saved settings, and the last one must remain the ID card
// number, which follows CheckBox4.
const char* const kSearchFields[] = {"会员卡号", "会员姓名", "姓名简码", "联系电话", "备注信息", "ID卡内号"};

QLineEdit* numberEdit(const char* name, int top, int maxLength, QWidget* parent)
{
    auto* edit = makeControl<QLineEdit>(name, parent);
    // The validator restrains typing only. An empty field is still possible and setText() is not
    // checked, so save() tests the numbers again. The edit owns the validator.
    edit->setValidator(new QIntValidator(0, top, edit));
    edit->setMaxLength(maxLength);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(60);
    return edit;
}

} // namespace

TF_S_Parameter::TF_S_Parameter(QWidget* parent)
    : QDialog(parent), AdvEdit7(numberEdit("AdvEdit7", 365, 3, this)),
      AdvEdit1(numberEdit("AdvEdit1", 365, 3, this)), AdvEdit2(numberEdit("AdvEdit2", 365, 3, this)),
      AdvEdit3(numberEdit("AdvEdit3", 365, 3, this)),
      CheckBox1(makeControl<QCheckBox>("CheckBox1", QStringLiteral("在本地保存会员照片"), this)),
      CheckBox3(makeControl<QCheckBox>("CheckBox3", QStringLiteral("允许零库存消费"), this)),
      CheckBox4(makeControl<QCheckBox>("CheckBox4", QStringLiteral("会员卡使用ID卡"), this)),
      CheckBox5(makeControl<QCheckBox>("CheckBox5", QStringLiteral("会员只能刷卡消费"), this)),
      CheckBox6(makeControl<QCheckBox>("CheckBox6", QStringLiteral("会员消费后清除信息"), this)),
      CheckBox13(makeControl<QCheckBox>("CheckBox13", QStringLiteral("启用来电显示提示"), this)),
      AdvEdit4(numberEdit("AdvEdit4", 9, 1, this)),
      ColumnComboBox1(makeControl<QComboBox>("ColumnComboBox1", this)),
      CheckBox22(makeControl<QCheckBox>("CheckBox22", QStringLiteral("发送短信时显示提示窗口"), this)),
      CheckBox2(makeControl<QCheckBox>(
          "CheckBox2", QStringLiteral("会员消费时允许模糊查询(禁止模糊查询时只查询会员卡号)"), this)),
      CheckBox23(makeControl<QCheckBox>("CheckBox23", QStringLiteral("启用IC卡"), this)),
      ComboBox1(makeControl<QComboBox>("ComboBox1", this)),
      ComboBox2(makeControl<QComboBox>("ComboBox2", this)), Edit1(makeControl<QLineEdit>("Edit1", this)),
      IcPasswordNote(makeControl<QLabel>("IcPasswordNote", this)),
      Button1(makeControl<QPushButton>("Button1", QStringLiteral("在线支付设置"), this)),
      SaveButton(makeControl<QPushButton>("SaveButton", QStringLiteral("保存"), this)),
      ExitButton(makeControl<QPushButton>("ExitButton", QStringLiteral("退出(Esc)"), this)),
      CDS_Parameter(new zd::ClientDataSet(this))
{
    setObjectName(QStringLiteral("TF_S_Parameter"));
    setWindowTitle(QStringLiteral("系统参数"));
    // Stands when Sys_Parameter has no row, since loading then leaves the database-backed number
    // fields untouched.
    AdvEdit4->setText(QStringLiteral("2"));

    // Two columns in the list, the mode's name in the box.
    auto* modes = new QStandardItemModel(0, 2, ColumnComboBox1);
    modes->appendRow(
        {new QStandardItem(QStringLiteral("模式一")),
         new QStandardItem(QStringLiteral("员工销售出会员卡或套餐后就计算提成，无论是否有欠款。"))});
    modes->appendRow({new QStandardItem(QStringLiteral("模式二")),
                      new QStandardItem(QStringLiteral(
                          "员工销售出会员卡或套餐时只计算实收金额的提成，其它提成在还款时计算。"))});
    auto* modeList = new QTreeView(ColumnComboBox1);
    modeList->setHeaderHidden(true);
    modeList->setRootIsDecorated(false);
    modeList->setMinimumWidth(620);
    ColumnComboBox1->setModel(modes);
    ColumnComboBox1->setView(modeList);
    // The header has a section 0 only once setView() has given the tree the two-column model, so
    // this call must follow it.
    modeList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ColumnComboBox1->setCurrentIndex(0);
    ColumnComboBox1->setMinimumWidth(120);

    // The positions in these two lists are the values kept as card type and port: "M1卡" is 1 and
    // "USB" is 3. New entries belong at the end, or saved settings would point to another item.
    ComboBox1->addItems({QStringLiteral("4442卡"), QStringLiteral("M1卡")});
    ComboBox2->addItems(
        {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("USB")});
    Edit1->setEchoMode(QLineEdit::Password);
    for (QPushButton* b : {Button1, SaveButton, ExitButton}) {
        // Enter has to walk through the fields here, so no button may take it as the dialog's
        // default.
        b->setAutoDefault(false);
    }

    auto* general = new QGroupBox(this);
    auto* generalGrid = new QGridLayout(general);
    const std::tuple<QString, QLineEdit*, QString> numbers[] = {
        {QStringLiteral("会员生日提前 "), AdvEdit7, QStringLiteral("天提醒")},
        {QStringLiteral("会员到期提前 "), AdvEdit1, QStringLiteral("天提醒")},
        {QStringLiteral("会员回访提前 "), AdvEdit2, QStringLiteral("天提醒")},
        {QStringLiteral("会员护理提前 "), AdvEdit3, QStringLiteral("天提醒")},
        {QStringLiteral("消费时金额保留 "), AdvEdit4, QStringLiteral("位小数")}};
    // Counts the grid rows. The five number fields take rows 0 to 4, which leaves row 5 for the
    // commission mode.
    int row = 0;
    for (const auto& [before, edit, after] : numbers) {
        generalGrid->addWidget(new QLabel(before, general), row, 0);
        generalGrid->addWidget(edit, row, 1);
        generalGrid->addWidget(new QLabel(after, general), row, 2);
        ++row;
    }
    generalGrid->addWidget(new QLabel(QStringLiteral("员工提成模式："), general), row, 0);
    generalGrid->addWidget(ColumnComboBox1, row, 1, 1, 2);
    // The check boxes start again at the top, in column 4 beside the number fields. Six of them
    // fill rows 0 to 5, so row ends at 6 and the two wide boxes go to rows 6 and 7, below both
    // blocks.
    row = 0;
    for (QCheckBox* box : {CheckBox1, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox13}) {
        generalGrid->addWidget(box, row++, 4);
    }
    generalGrid->addWidget(CheckBox22, row++, 0, 1, 5);
    generalGrid->addWidget(CheckBox2, row++, 0, 1, 5);
    generalGrid->setColumnMinimumWidth(3, 24);
    generalGrid->setColumnStretch(4, 1);

    auto* search = new QGroupBox(QStringLiteral("消费查询设置"), this);
    search->setObjectName(QStringLiteral("GroupBox_SelectTJ"));
    auto* searchGrid = new QGridLayout(search);
    auto* searchNote = new QLabel(
        QStringLiteral("选择会员消费时查询会员的条件，选择的条件越多查询越慢，请根据自己的\n需要来选择"),
        search);
    searchGrid->addWidget(searchNote, 0, 0, 1, 3);
    for (int i = 0; i < 6; ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(kSearchFields[i]), search);
        box->setObjectName(QStringLiteral("SelectTJ") + QString::number(i + 1));
        box->setProperty("Tag", i + 1);
        searchBoxes << box;
        // Three boxes to a row, under the note in row 0: i = 4 goes to row 2, column 1, and
        // carries Tag 5.
        searchGrid->addWidget(box, 1 + i / 3, i % 3);
    }
    // The user can't set the ID card box; it mirrors CheckBox4 through the connection made below.
    searchBoxes.last()->setEnabled(false);

    auto* ic = new QGroupBox(QStringLiteral("IC卡设置"), this);
    ic->setObjectName(QStringLiteral("GroupBox_IC"));
    auto* icGrid = new QGridLayout(ic);
    icGrid->addWidget(CheckBox23, 0, 0, 1, 2);
    icGrid->addWidget(new QLabel(QStringLiteral("选择IC卡类型："), ic), 1, 0);
    icGrid->addWidget(ComboBox1, 1, 1);
    icGrid->addWidget(new QLabel(QStringLiteral("读卡器端口："), ic), 2, 0);
    icGrid->addWidget(ComboBox2, 2, 1);
    icGrid->addWidget(new QLabel(QStringLiteral("IC卡密码："), ic), 3, 0);
    icGrid->addWidget(Edit1, 3, 1);
    auto* readerNote = new QLabel(QString::fromUtf8(kIcReaderNote), ic);
    readerNote->setObjectName(QStringLiteral("IcReaderNote"));
    readerNote->setWordWrap(true);
    icGrid->addWidget(readerNote, 4, 0, 1, 3);
    icGrid->addWidget(IcPasswordNote, 5, 0, 1, 3);
    icGrid->setColumnStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addStretch();
    buttons->addWidget(SaveButton);
    buttons->addWidget(ExitButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(general);
    layout->addWidget(search);
    layout->addWidget(ic);
    layout->addLayout(buttons);

    // Called once by hand because the card type already stands at index 0. Loading a 0 would not
    // change the index, so the signal would not fire.
    showIcPasswordNote();
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TF_S_Parameter::showIcPasswordNote);
    connect(CheckBox4, &QCheckBox::toggled, searchBoxes.last(), &QCheckBox::setChecked);
    connect(Button1, &QPushButton::clicked, this, &TF_S_Parameter::paymentSettings);
    connect(SaveButton, &QPushButton::clicked, this, &TF_S_Parameter::save);
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::reject);

    // Enter walks the fields as they are laid out; after the card password it saves, as F5 does.
    QList<QWidget*> fields = {AdvEdit7,        AdvEdit1,   AdvEdit2,   AdvEdit3,  AdvEdit4,
                              ColumnComboBox1, CheckBox1,  CheckBox3,  CheckBox4, CheckBox5,
                              CheckBox6,       CheckBox13, CheckBox22, CheckBox2};
    for (QCheckBox* box : searchBoxes) {
        fields << box;
    }
    fields << CheckBox23 << ComboBox1 << ComboBox2 << Edit1;
    setWindowKeys(this, fields, [this] { save(); });
}

TF_S_Parameter::~TF_S_Parameter() = default;

// The unique_ptr owns the window until loading has succeeded, so a failed query destroys it and
// the caller gets null. On success ownership passes to the caller, and to the parent if there is
// one.
TF_S_Parameter* TF_S_Parameter::create(QWidget* parent)
{
    auto window = std::make_unique<TF_S_Parameter>(parent);
    if (!window->loadParameters()) {
        return nullptr;
    }
    return window.release();
}

// Returns false only when the query fails. An empty table counts as success and leaves the
// database-backed controls as the constructor set them, while the search boxes and the card-reader
// group are still filled from their own sources.
bool TF_S_Parameter::loadParameters()
{
    if (!Select_SQL(kParameterQuery, *CDS_Parameter)) {
        return false;
    }
    if (!CDS_Parameter->isEmpty()) {
        // Treats a column that is absent and one that is null alike: both give a null pointer. The
        // helpers below turn that into false for a flag and into the given fallback for a number.
        const auto value = [this](const char* name) -> const zd::Field* {
            const zd::Field* f = CDS_Parameter->findField(QLatin1String(name));
            return f && !f->isNull() ? f : nullptr;
        };
        const auto flag = [&](const char* name) {
            const zd::Field* f = value(name);
            return f && f->asBoolean();
        };
        const auto number = [&](const char* name, qint64 fallback) {
            const zd::Field* f = value(name);
            return f ? f->asInteger() : fallback;
        };
        AdvEdit7->setText(QString::number(number("MemberBirthday_Remind", 0)));
        AdvEdit1->setText(QString::number(number("MemberMaturity_Remind", 0)));
        AdvEdit2->setText(QString::number(number("MemberReturn_Remind", 0)));
        AdvEdit3->setText(QString::number(number("MemberNursing_Remind", 0)));
        CheckBox1->setChecked(flag("SavePhoto"));
        CheckBox3->setChecked(flag("Stock"));
        CheckBox4->setChecked(flag("UseID"));
        CheckBox5->setChecked(flag("CreditCard"));
        CheckBox6->setChecked(flag("MemberClear"));
        CheckBox13->setChecked(flag("Telephone"));
        AdvEdit4->setText(QString::number(number("xsw", 2)));
        const qint64 mode = number("ygtc", 0);
        // Any stored mode other than 1 is shown as the first one, and save() writes the same two
        // values, 0 and 1.
        ColumnComboBox1->setCurrentIndex(mode == 1 ? 1 : 0);
        CheckBox22->setChecked(flag("SMS_TX"));
        CheckBox2->setChecked(!flag("FuzzySelect"));
        // Remembered for save(), which passes it to freshScramble.
        const zd::Field* stored = value("IC_MM");
        m_storedIcPassword = stored ? stored->asString() : QString();
    }

    // Taken from the process-wide variable, not from the row just read. If it is empty the boxes
    // stay unticked; if it is short, the missing positions count as off: "11" ticks the first two
    // boxes and clears the others.
    if (!SelectTJ.isEmpty()) {
        for (int i = 0; i < searchBoxes.size(); ++i) {
            searchBoxes[i]->setChecked(i < SelectTJ.size() && SelectTJ.at(i) == QLatin1Char('1'));
        }
    }
    // Must come after the loop, which may have set the last box from SelectTJ. Its state is
    // dictated by CheckBox4, and the toggled signal alone would not correct it here.
    searchBoxes.last()->setChecked(CheckBox4->isChecked());

    const IcSettings ic = readIcSection();
    CheckBox23->setChecked(ic.enabled);
    // A card type or port outside its list falls back to the first entry, so the box doesn't end
    // up without a selection.
    ComboBox1->setCurrentIndex(ic.cardType >= 0 && ic.cardType < ComboBox1->count() ? ic.cardType : 0);
    ComboBox2->setCurrentIndex(ic.port >= 0 && ic.port < ComboBox2->count() ? ic.port : 0);
    Edit1->setText(ic.password);
    return true;
}

// Accepts whole numbers from 0 to 365: "365" passes, while "366" and an empty field are refused,
// the latter because toInt() reports failure. On refusal days may hold an unusable number, so the
// caller must drop it.
bool TF_S_Parameter::readDays(QLineEdit* edit, const QString& what, int& days)
{
    bool ok = false;
    days = edit->text().trimmed().toInt(&ok);
    if (ok && days >= 0 && days <= 365) {
        return true;
    }
    informationBox(what + QStringLiteral("必须是0到365之间的整数，请重新输入！"));
    edit->setFocus();
    return false;
}

void TF_S_Parameter::save()
{
    Parameters p;
    // The chain stops at the first bad field, so the user gets one message and the focus stays on
    // that field. Nothing has been written at this point.
    if (!readDays(AdvEdit7, QStringLiteral("会员生日提前天数"), p.birthdayDays) ||
        !readDays(AdvEdit1, QStringLiteral("会员到期提前天数"), p.maturityDays) ||
        !readDays(AdvEdit2, QStringLiteral("会员回访提前天数"), p.returnDays) ||
        !readDays(AdvEdit3, QStringLiteral("会员护理提前天数"), p.nursingDays)) {
        return;
    }
    bool ok = false;
    p.decimals = AdvEdit4->text().trimmed().toInt(&ok);
    if (!ok || p.decimals < 0) {
        informationBox(QStringLiteral("消费时金额保留的小数位数必须是0到3之间的整数，请重新输入！"));
        AdvEdit4->setFocus();
        return;
    }
    // The field accepts one digit up to 9, so 4 to 9 can arrive here. An entry of 7 is saved as 2,
    // and the box is rewritten to show what is really stored.
    if (p.decimals > 3) {
        p.decimals = 2;
        AdvEdit4->setText(QStringLiteral("2"));
    }
    p.savePhoto = CheckBox1->isChecked();
    p.fuzzySelect = !CheckBox2->isChecked();
    p.stock = CheckBox3->isChecked();
    p.useId = CheckBox4->isChecked();
    p.creditCard = CheckBox5->isChecked();
    p.memberClear = CheckBox6->isChecked();
    p.selectTJ = searchFlags();
    p.telephone = CheckBox13->isChecked();
    // Having no selection (index -1) is saved as the first mode, 0.
    p.commissionMode = ColumnComboBox1->currentIndex() == 1 ? 1 : 0;
    p.smsConfirm = CheckBox22->isChecked();

    const IcSettings ic{CheckBox23->isChecked(), ComboBox1->currentIndex(), ComboBox2->currentIndex(),
                        Edit1->text()};
    // Refused card-reader settings leave their columns out, so the rest is still saved; accepted
    // ones go in the same statement, so the two land together or not at all.
    const bool icAccepted = icSettingsRefusal(ic).isEmpty();
    const QString scrambled =
        icAccepted ? freshScramble(ic.password.trimmed(), {m_storedIcPassword}) : QString();

    zd::HourglassGuard hourglass;
    // If the statement fails, the variables, the desk and the settings files keep their old
    // values, because everything that changes them comes after this line.
    if (!Exec_SQL(parameterSql(p, icAccepted ? icSettingsAssignments(ic, scrambled) : QString()))) {
        return;
    }
    takeValues(p);
    // Takes no arguments, so it has to follow takeValues(), which sets the variables.
    applyParametersToDesk();
    // The normal cursor returns before any of the message boxes below can open.
    hourglass.restore();
    // The refusal is dealt with only now, when the other parameters are already saved. Returning
    // here leaves the remembered scramble and the local files as they were, and no success message
    // appears.
    if (!icAccepted) {
        checkIcSettings(ic, Edit1);
        return;
    }
    // The window stays open after a save, so the value now in the database becomes the one the
    // next save starts from. It is set before the file is written because the database already
    // holds it, whatever happens to the file.
    m_storedIcPassword = scrambled;
    if (!writeIcSection(ic, {scrambled})) {
        return;
    }
    zd::IniFile sysSetup(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup)));
    // The file holds the opposite of the check box: with the prompt window switched on, SMS_Send
    // is written as false. If this write fails the database changes stand, and the error replaces
    // the success message.
    if (!sysSetup.writeBool(QStringLiteral("SMS"), QStringLiteral("SMS_Send"), !p.smsConfirm)) {
        zd::MessageBox::showError(sysSetup.path() + QStringLiteral("\n") + sysSetup.errorString());
        return;
    }
    showIcStatus(ic.enabled);
    zd::MessageBox::show(QStringLiteral("系统提示"), QStringLiteral("保存成功！"),
                         zd::MessageBox::Icon::Information);
}

void TF_S_Parameter::paymentSettings()
{
    // The entry checks "admin".
    runWindowEntry(QStringLiteral("N50"), this);
}

// Gives one character per box in list order, so the result has six: ticking the first, second and
// last boxes yields "110001". loadParameters() reads the string back by the same positions.
QString TF_S_Parameter::searchFlags() const
{
    QString flags;
    for (const QCheckBox* box : searchBoxes) {
        flags += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    }
    return flags;
}

void TF_S_Parameter::showIcPasswordNote()
{
    IcPasswordNote->setText(icPasswordNote(ComboBox1->currentIndex()));
}
