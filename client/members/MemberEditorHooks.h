#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;
namespace zd {
class ClientDataSet;
}

// The dialogs of other areas that the member editor opens. Each is set once by the area that
// builds the dialog; while one is empty its button stays disabled. (The card-type editor and the
// card reader are ClientHooks::addCardType and ClientHooks::readMemberCard.)
struct MemberEditorHooks
{
    // The staff editor for one new employee, its category list loaded and its keep-adding box
    // hidden: the saved name, or empty when it ended without saving.
    std::function<QString(QWidget* parent)> addStaff;
    // The package item editor: with `modify` false it appends one row to `rows` (Add_Package),
    // with `modify` true it edits the current row (Modify_Package, captioned
    // "修改套餐包含服务项目", only the row's kind shown). True on OK.
    std::function<bool(QWidget* parent, zd::ClientDataSet& rows, bool modify)> editPackageItem;
    // The skin-condition picker: the composed text, or none when it ended without OK.
    std::function<std::optional<QString>(QWidget* parent)> pickSkin;
    // The photo album page of the editor, and what it does with the editor.
    std::function<QWidget*(QWidget* parent)> photoPage;
    std::function<void(QWidget* page, const QString& memberId)> savePhotos;
    std::function<void(QWidget* page)> clearPhotos;
};

MemberEditorHooks& memberEditorHooks();
