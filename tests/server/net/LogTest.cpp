/*
 * Checks that withoutValues() puts a single … in place of whatever an error text quotes and keeps
 * the words around it.
 */
#include "server/net/Log.h"

#include <gtest/gtest.h>

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// A doubled quote belongs to the value, so 'it''s 12' gives one '…'. A quote that is never closed
// hides everything up to the end of the text.
TEST(server_Log, ErrorTextsLoseTheValuesTheyQuote)
{
    const struct
    {
        const char* text;
        const char* logged;
    } cases[] = {
        {"Conversion failed when converting the varchar value 'pw-4242' to data type int",
         "Conversion failed when converting the varchar value '…' to data type int"},
        {"Cannot convert the value 'it''s 12' to money", "Cannot convert the value '…' to money"},
        {"操作员“张三”不存在！", "操作员“…”不存在！"},
        {"near \"x1\": syntax error; then 'a' and ‘b’", "near \"…\": syntax error; then '…' and ‘…’"},
        {"an empty '' value", "an empty '…' value"},
        {"unclosed 'secret and more", "unclosed '…"},
        {"no quotes at all (row 3)", "no quotes at all (row 3)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zd::server::withoutValues(u8(c.text)), u8(c.logged)) << c.text;
}

} // namespace
