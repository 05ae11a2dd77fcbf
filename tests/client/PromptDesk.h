#pragma once

#include "client/core/ClientHooks.h"

#include <QDate>
#include <QFrame>
#include <QLineEdit>

namespace zd::test {

// The consumption section as the desk will be, recording what the parameters set on it.
class PromptDesk : public QFrame, public MemberDesk
{
public:
    explicit PromptDesk(QWidget* parent) : QFrame(parent), box(new QLineEdit(this)) {}
    QLineEdit* searchBox() override { return box; }
    void memberLookup() override {}
    void setGridLook() override {}
    void clearDesk() override {}
    void setSearchPrompt(const QString& text, bool showHint) override
    {
        prompt = text;
        hint = showHint;
        ++prompts;
    }
    void setSwipeOnlyMenu(bool on) override { swipeMenu = on; }
    void setQueryDates(const QDate& day) override { dates = day; }

    QLineEdit* box;
    QString prompt;
    bool hint = false;
    int prompts = 0;
    bool swipeMenu = false;
    QDate dates;
};

} // namespace zd::test
