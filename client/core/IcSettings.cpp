/*
 * Reads, checks and saves the card-reader settings, which are kept twice: in the IC section of an
 * ini file and in the IC columns of Sys_Parameter. A full save goes through saveIcSettings, where
 * the check comes first, then the database, the ini section and the status bar, and a failure
 * stops the steps after it. Both stores take the password scrambled under the key from icCardKey,
 * and a non-empty password gets a different text in each.
 */
#include "client/core/IcSettings.h"

#include "client/core/TForm1.h"
#include "client/core/U_Public.h"
#include "client/core/WindowKit.h"
#include "common/Scrambler.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SettingsDir.h"
#include "platform/ui/MessageBox.h"

#include <QWidget>
#include <stdexcept>

namespace {

const QString kSection = QStringLiteral("IC");

zd::IniFile sysSetup2()
{
    return zd::IniFile(zd::SettingsDir::filePath(QString::fromLatin1(zd::SettingsDir::kSysSetup2)));
}

} // namespace

QString icPasswordNote(int cardType)
{
    return cardType == 1 ? QStringLiteral("M1卡出厂密码为：FFFFFFFFFFFF，密码长度为12位。")
                         : QStringLiteral("4442卡出厂密码为：FFFFFF，密码长度为6位。");
}

QString icCardKey()
{
    return sysSetup2().readString(kSection, QStringLiteral("ICKey"), QString::fromLatin1(kDefaultIcCardKey));
}

IcSettings readIcSection()
{
    const zd::IniFile ini = sysSetup2();
    IcSettings s;
    s.enabled = ini.readBool(kSection, QStringLiteral("ICzt"), false);
    s.cardType = ini.readInteger(kSection, QStringLiteral("IClx"), 0);
    s.port = ini.readInteger(kSection, QStringLiteral("ICdk"), 0);
    // A stored text that cannot be unscrambled costs only the password; the switch, card type and
    // port read above are still returned.
    try {
        s.password = UncrypStr(ini.readString(kSection, QStringLiteral("ICPWD")), icCardKey());
    } catch (const std::invalid_argument&) {
        s.password.clear();
    }
    return s;
}

QString icSectionScrambledPassword()
{
    return sysSetup2().readString(kSection, QStringLiteral("ICPWD"));
}

QString icSettingsRefusal(const IcSettings& settings)
{
    if (!settings.enabled) {
        return {};
    }
    // The length is taken after trimming, as both writers trim too: " FFFFFF " has 8 characters
    // but counts as 6, which passes for a 4442 card and is refused for an M1 card. Any card type
    // other than 1 falls under the 6-character rule.
    const QString password = settings.password.trimmed();
    if (password.isEmpty()) {
        return QStringLiteral("IC卡密码不能为空，请重新输入！");
    }
    if (settings.cardType == 1) {
        return password.size() == 12 ? QString() : QStringLiteral("IC卡密码必须是12位，请重新输入！");
    }
    return password.size() == 6 ? QString() : QStringLiteral("IC卡密码必须是6位，请重新输入！");
}

bool checkIcSettings(const IcSettings& settings, QWidget* passwordField)
{
    const QString refusal = icSettingsRefusal(settings);
    if (refusal.isEmpty()) {
        return true;
    }
    informationBox(refusal);
    if (passwordField) {
        passwordField->setFocus();
    }
    return false;
}

QString freshScramble(const QString& text, const QStringList& avoid)
{
    const QString key = icCardKey();
    QString out = EncrypStr(text, key);
    // A start value of its own for every one of the 256 gives a different text, so this ends.
    for (int start = 0; avoid.contains(out) && start < 256; ++start) {
        out = EncrypStr(text, key, quint8(start));
    }
    return out;
}

QString icSettingsAssignments(const IcSettings& settings, const QString& scrambledPassword)
{
    return QStringLiteral("IC=") + boolSql(settings.enabled) + QStringLiteral(",IC_LX=") +
           QString::number(settings.cardType) + QStringLiteral(",IC_DK=") + QString::number(settings.port) +
           QStringLiteral(",IC_MM=") + QuotedStr(scrambledPassword);
}

bool writeIcSection(const IcSettings& settings, const QStringList& avoid)
{
    zd::IniFile ini = sysSetup2();
    const QString password = settings.password.trimmed();
    QString scrambled;
    if (!password.isEmpty()) {
        scrambled =
            freshScramble(password, QStringList(avoid) << ini.readString(kSection, QStringLiteral("ICPWD")));
    }
    // The chain stops at the first write that fails, so the message below reports that failure and
    // the remaining keys are not attempted.
    if (ini.writeBool(kSection, QStringLiteral("ICzt"), settings.enabled) &&
        ini.writeInteger(kSection, QStringLiteral("IClx"), settings.cardType) &&
        ini.writeInteger(kSection, QStringLiteral("ICdk"), settings.port) &&
        ini.writeString(kSection, QStringLiteral("ICPWD"), scrambled)) {
        return true;
    }
    zd::MessageBox::showError(ini.path() + QStringLiteral("\n") + ini.errorString());
    return false;
}

void showIcStatus(bool enabled)
{
    if (Form1) {
        Form1->setStatusPanel(2, enabled ? QStringLiteral("按F12读卡") : QString());
    }
}

bool saveIcSettings(const IcSettings& settings, QWidget* passwordField, QString& storedPassword)
{
    if (!checkIcSettings(settings, passwordField)) {
        return false;
    }
    const QString scrambled = freshScramble(settings.password.trimmed(), {storedPassword});
    if (!Exec_SQL(QStringLiteral("update Sys_Parameter set ") + icSettingsAssignments(settings, scrambled))) {
        return false;
    }
    // The database already holds the new text here, so the caller's copy is updated even if the
    // ini write below fails; a retry then avoids the right text.
    storedPassword = scrambled;
    if (!writeIcSection(settings, {scrambled})) {
        return false;
    }
    showIcStatus(settings.enabled);
    return true;
}
