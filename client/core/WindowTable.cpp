/*
 * Holds the table of what the main window can open and runs one entry of it by name. The table is
 * built once and never changes; beside it stand two registries, one from entry names to functions
 * creating windows, one from class names to functions creating section frames. runWindowEntry()
 * joins table and windows: it looks the entry up, applies its checks, takes the registered factory
 * and shows the dialog modally. Factories are looked up on each call, so they can be registered,
 * replaced or removed between calls.
 */
#include "client/core/WindowTable.h"

#include "client/core/U_Login.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "platform/ui/HourglassGuard.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QHash>
#include <algorithm>
#include <memory>

namespace {

const QString kMembers = QStringLiteral("会员管理");
const QString kStock = QStringLiteral("库存管理");
const QString kReports = QStringLiteral("统计报表");
const QString kBasic = QStringLiteral("基本信息");
const QString kSystem = QStringLiteral("系统设置");

const QString kAdminFrame = QStringLiteral("只有\"admin\"操作员才可以使用该功能！");
const QString kAdminDirect = QStringLiteral("只能“admin”用户才有权限设置该功能！");

// Fills an entry from literals in table order. The two admin members keep their defaults, which
// adminEntry() changes.
WindowEntry entry(const char* name, const QString& menu, const char* caption, int group, int position,
                  const char* frame, int button, const char* window)
{
    WindowEntry e;
    e.name = QString::fromUtf8(name);
    e.menu = menu;
    e.caption = QString::fromUtf8(caption);
    e.group = group;
    e.position = position;
    e.frame = QString::fromUtf8(frame);
    e.button = button;
    e.window = QString::fromUtf8(window);
    return e;
}

WindowEntry adminEntry(WindowEntry e, const QString& refusal)
{
    e.adminOnly = true;
    e.adminRefusal = refusal;
    return e;
}

// The order is the menu order and does not follow the button numbers. Group 0 means
// runWindowEntry() asks for no right; N3 asks for Member, 8 and is button 2 of F_Member1. A window
// class may serve several entries, as TF_Stock_Exchange does for N13 and N14, so the entry name is
// the key and must be unique. Button numbers must be unique within a frame.
QList<WindowEntry> buildEntries()
{
    using namespace Rights;
    const char* none = "";
    return {
        entry("N2", kMembers, "会员信息", 0, 0, "F_Member1", 1, "TF_Member_Basic"),
        entry("N3", kMembers, "会员交费", Member, 8, "F_Member1", 2, "TF_Member_Money"),
        entry("N4", kMembers, "事件提醒", Member, 10, "F_Member1", 3, "TF_Member_Remind"),
        entry("N5", kMembers, "意向会员", Member, 9, "F_Member1", 4, "TF_Member_Temp"),
        entry("N46", kMembers, "会员来电记录", 0, 0, none, 0, "TF_Tel"),

        entry("N7", kStock, "供货商设置", Stock, 1, "F_Stock1", 1, "TF_Set_Provide"),
        entry("N8", kStock, "期初建账", Stock, 2, "F_Stock1", 2, "TF_Stock_Beginning"),
        entry("N9", kStock, "产品进货", Stock, 3, "F_Stock1", 3, "TFjh"),
        entry("N10", kStock, "产品退货", Stock, 4, "F_Stock1", 4, "TFth"),
        entry("N42", kStock, "采购进货统计", Stock, 9, "F_Stock1", 9, "TF_cgjhtj"),
        entry("N11", kStock, "库存查询", Stock, 6, "F_Stock1", 6, "TF_Stock_Select"),
        entry("N12", kStock, "库存变动查询", Stock, 7, "F_Stock1", 5, "TFspChange"),
        entry("N13", kStock, "分店调拨", Stock, 5, "F_Stock1", 7, "TF_Stock_Exchange"),
        entry("N14", kStock, "分店调拨查询", Stock, 5, "F_Stock1", 8, "TF_Stock_Exchange"),
        entry("N49", kStock, "库存盘点", 0, 0, none, 0, "TF_kcpd"),

        entry("N16", kReports, "会员消费统计", Report, 1, "F_Report1", 1, "TF_R_Hyxftj"),
        entry("N17", kReports, "会员交费统计", Report, 2, "F_Report1", 2, "TF_Member_Money"),
        entry("N18", kReports, "会员消费分析", Report, 3, "F_Report1", 3, "TF_R_Hyxffx"),
        entry("N45", kReports, "商品销售汇总", 0, 0, none, 0, "TF_spxshz"),
        entry("N19", kReports, "员工提成统计", Report, 4, "F_Report1", 4, "TF_R_Ygtc"),
        entry("N20", kReports, "历史交班查询", Report, 5, "F_Report1", 5, "TF_jbjl"),
        entry("N21", kReports, "综合统计", Report, 6, "F_Report1", 6, "TF_R_Zhtj"),
        entry("N44", kReports, "商品销售明细", Report, 7, none, 0, "TF_Spxstj"),

        entry("N23", kBasic, "产品信息", Basic_Settings, 2, "F_Basic_Settings1", 1, "TF_B_Product"),
        entry("N24", kBasic, "服务项目", Basic_Settings, 1, "F_Basic_Settings1", 2, "TF_B_Services"),
        entry("N25", kBasic, "套餐信息", Basic_Settings, 3, "F_Basic_Settings1", 3, "TF_B_Package"),
        entry("N26", kBasic, "会员卡类型", Basic_Settings, 4, "F_Basic_Settings1", 4, "TF_B_Member_Type"),
        entry("N27", kBasic, "操作员设置", Basic_Settings, 8, "F_Basic_Settings1", 6, "TF_User"),
        entry("N28", kBasic, "员工信息", Basic_Settings, 7, "F_Basic_Settings1", 5, "TF_B_Staff"),
        entry("N29", kBasic, "床位设置", Basic_Settings, 9, "F_Basic_Settings1", 7, "TF_B_Bed"),
        entry("N30", kBasic, "分店设置", Basic_Settings, 10, "F_Basic_Settings1", 8, "TF_B_Chain"),
        entry("N31", kBasic, "促销方案", Basic_Settings, 6, "F_Basic_Settings1", 10, "TF_B_Promotions"),
        entry("N32", kBasic, "提成方案", Basic_Settings, 5, "F_Basic_Settings1", 9, "TF_B_Deduct_Program"),

        entry("N36", kSystem, "修改密码", 0, 0, "F_System1", 3, "TF_ChangePassword"),
        entry("N37", kSystem, "积分设置", System, 3, "F_System1", 4, "TF_jfsz"),
        adminEntry(entry("N50", kSystem, "在线支付设置", 0, 0, none, 0, "TF_PaySetup"), kAdminDirect),
        entry("N38", kSystem, "参数设置", System, 4, "F_System1", 5, "TF_S_Parameter"),
        entry("N39", kSystem, "打印设置", System, 5, "F_System1", 6, "TF_S_Print"),
        entry("N40", kSystem, "查看日志", System, 6, "F_System1", 7, "TF_Log"),
        adminEntry(entry("N41", kSystem, "系统初始化", 0, 0, "F_System1", 8, "TF_Set_Initialization"),
                   kAdminFrame),
        entry("N43", kSystem, "升级数据库", 0, 0, none, 0, "TF_SET_UpdateDB"),
        entry("IC1", kSystem, "会员IC卡设置", 0, 0, none, 0, "TF_ic"),
        entry("N48", kSystem, "软件帮助", 0, 0, none, 0, ""),

        entry("AdvShapeButton1", {}, "每日提醒", 0, 0, none, 0, "TF_Everyday"),
        // The member list's import menu.
        entry("TF_M_InputMerber_New", {}, "导入会员信息", Member, 6, none, 0, "TF_M_InputMerber_New"),
        entry("TF_M_InputMember_Sycs", {}, "导入剩余次数", 0, 0, none, 0, "TF_M_InputMember_Sycs"),
        entry("AdvShapeButton2", {}, "交班", 0, 0, none, 0, "TF_jb"),
        entry("AdvShapeButton12", {}, "短信中心", 0, 0, none, 0, "TF_SMS"),
        entry("F_Report1.AdvShapeButton7", {}, "库存变动查询", Stock, 7, "F_Report1", 7, "TFspChange"),
        entry("F_Report1.AdvShapeButton8", {}, "库存查询", Stock, 6, "F_Report1", 8, "TF_Stock_Select"),
        entry("F_Report1.AdvShapeButton9", {}, "员工业绩", 0, 0, "F_Report1", 9, "TF_ygyj"),
        entry("F_System1.AdvShapeButton1", {}, "备份数据库", System, 1, "F_System1", 1, ""),
        entry("F_System1.AdvShapeButton2", {}, "恢复数据库", System, 2, "F_System1", 2, ""),
    };
}

// Created at first use, so registering works even while the program's static objects are still
// being set up.
QHash<QString, WindowFactory>& windowFactories()
{
    static QHash<QString, WindowFactory> factories;
    return factories;
}

QHash<QString, FrameFactory>& frameFactories()
{
    static QHash<QString, FrameFactory> factories;
    return factories;
}

// An empty factory removes the registration.
template <typename Factory>
void setFactory(QHash<QString, Factory>& factories, const QString& name, Factory factory)
{
    if (factory) {
        factories.insert(name, std::move(factory));
    } else {
        factories.remove(name);
    }
}

} // namespace

// Built on the first call and kept unchanged, so the pointers findWindowEntry() returns stay valid
// while the program runs.
const QList<WindowEntry>& windowEntries()
{
    static const QList<WindowEntry> entries = buildEntries();
    return entries;
}

const WindowEntry* findWindowEntry(const QString& name)
{
    for (const WindowEntry& e : windowEntries()) {
        if (e.name == name) {
            return &e;
        }
    }
    return nullptr;
}

// Returns copies sorted by button: F_Stock1 stands in the table with buttons 1, 2, 3, 4, 9, 6, 5,
// 7, 8, so N12 comes out before N11 and N42 goes last. An unknown frame gives an empty list.
QList<WindowEntry> frameEntries(const QString& frame)
{
    QList<WindowEntry> out;
    for (const WindowEntry& e : windowEntries()) {
        if (e.frame == frame) {
            out << e;
        }
    }
    std::sort(out.begin(), out.end(),
              [](const WindowEntry& a, const WindowEntry& b) { return a.button < b.button; });
    return out;
}

// The name is not checked against the table; a factory under a name the table lacks is kept, but
// runWindowEntry() never reaches it.
void registerWindow(const QString& entryName, WindowFactory factory)
{
    setFactory(windowFactories(), entryName, std::move(factory));
}

WindowFactory windowFactory(const QString& entryName)
{
    return windowFactories().value(entryName);
}

// The checks come before the factory lookup, so an operator without the right is refused the same
// way whether or not the window is registered.
bool runWindowEntry(const QString& entryName, QWidget* parent)
{
    const WindowEntry* e = findWindowEntry(entryName);
    if (!e) {
        return false;
    }
    // Both admin entries have group 0, so the operator's name is their only check.
    if (e->adminOnly && U_Name != QLatin1String("admin")) {
        informationBox(e->adminRefusal);
        return false;
    }
    if (e->group > 0 && !CheckRight(e->group, e->position)) {
        return false;
    }
    // Held by copy: removing the registration while the window is open does not touch it.
    const WindowFactory factory = windowFactory(entryName);
    if (!factory) {
        // Entries of no window (backup, restore) only check; the others say theirs is missing.
        if (!e->window.isEmpty()) {
            notProvided(e->caption);
        }
        // True tells that the checks passed, not that something was shown: for
        // F_System1.AdvShapeButton1 without a factory it is all the caller gets.
        return true;
    }
    std::unique_ptr<QDialog> window;
    {
        // The hourglass covers only the creation; its scope ends before the modal loop, which
        // would otherwise run under the busy cursor.
        zd::HourglassGuard hourglass;
        window.reset(factory(parent));
    }
    // A factory may return null; nothing is shown then and the result is still true.
    if (window) {
        zd::execModal(*window);
    }
    return true;
}

void registerSectionFrame(const QString& className, FrameFactory factory)
{
    setFactory(frameFactories(), className, std::move(factory));
}

FrameFactory sectionFrameFactory(const QString& className)
{
    return frameFactories().value(className);
}

// The login window's factory is in neither map, so it is reset by its own setter. Factories
// already handed out are copies and go on working.
void clearRegistrations()
{
    windowFactories().clear();
    frameFactories().clear();
    setLoginWindowFactory({});
}
