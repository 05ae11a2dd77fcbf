#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;
namespace zd {
class ClientDataSet;
}

// The dialogs of other areas that the member editor opens. Each is set once by the area that
// builds the dialog; while one is empty its button stays disabled. (The card-type, staff and package
// item editors and the card reader are in ClientHooks.)
struct MemberEditorHooks
{
    // The skin-condition picker: the composed text, or none when it ended without OK.
    std::function<std::optional<QString>(QWidget* parent)> pickSkin;
    // The photo album page of the editor, and what it does with the editor.
    std::function<QWidget*(QWidget* parent)> photoPage;
    std::function<void(QWidget* page, const QString& memberId)> savePhotos;
    std::function<void(QWidget* page)> clearPhotos;
};

MemberEditorHooks& memberEditorHooks();
