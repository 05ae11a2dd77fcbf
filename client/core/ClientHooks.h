#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QDate;
class QLineEdit;
class QWidget;
namespace zd {
class ClientDataSet;
}

// Start-up steps, devices and dialogs that other subsystems supply. Each is set once, before the
// main window is created; an empty one does nothing.
struct ClientHooks
{
    // The SMS step of the splash: account, switches and templates, birthday timer, gateway login.
    std::function<void()> smsStartup;
    // The caller-ID box, started after the login.
    std::function<void()> callerIdStart;
    // Reads a member card; the number, or empty when no card was read.
    std::function<QString()> readMemberCard;
    // The card-type editor for one new card type (the member editor's "添加会员卡类型"): its
    // saved name, or empty when it ended without saving.
    std::function<QString(QWidget* parent)> addCardType;
    // The staff editor for one new employee of the operator's branch (the member editor's
    // staff button): the saved name, or empty when it ended without saving.
    std::function<QString(QWidget* parent)> addStaff;
    // The package item editor (the member editor's package rows): with `modify` false it appends
    // one row to `rows`, with `modify` true it edits the current row. True on OK.
    std::function<bool(QWidget* parent, zd::ClientDataSet& rows, bool modify)> editPackageItem;
    // The member query builder over the base query (no WHERE clause) into the dataset; true when
    // it ran the query.
    std::function<bool(QWidget* parent, const QString& baseSql, zd::ClientDataSet& result)> memberQuery;
    // The SMS centre, modal, on its custom-sending page with these numbers in its list.
    std::function<void(QWidget* parent, const QStringList& numbers)> smsToNumbers;
    // The owner's summary sender "发送短信", modal, with the text and the numbers (one per line).
    std::function<void(QWidget* parent, const QString& text, const QString& numbers)> sendOwnerSms;
};

ClientHooks& clientHooks();

// What the main window asks of the consumption section once it is the real member desk.
class MemberDesk
{
public:
    virtual ~MemberDesk() = default;
    // AdvEdit1, the member search box.
    virtual QLineEdit* searchBox() = 0;
    // Looks up the member whose number or name the search box holds.
    virtual void memberLookup() = 0;
    // Gives the desk's grids the standard look.
    virtual void setGridLook() = 0;
    // The desk's "清除信息" action, then its first page.
    virtual void clearDesk() = 0;

    // Set from the system parameters; a desk without these elements ignores them.
    // Label28's text, and whether AdvEdit1 shows its hint.
    virtual void setSearchPrompt(const QString& text, bool showHint) {}
    // Swipe-only mode: PopupMenu1 on AdvEdit1 in place of the usual edit menu.
    virtual void setSwipeOnlyMenu(bool on) {}
    // Both date pickers of the history pages.
    virtual void setQueryDates(const QDate& day) {}
};
