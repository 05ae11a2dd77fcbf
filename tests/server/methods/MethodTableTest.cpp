#include "DeclaredMethods.h"

#include "server/methods/MethodTable.h"

#include <QCborMap>
#include <QSet>
#include <gtest/gtest.h>

using zd::server::MethodSpec;
using zd::server::ParamType;
using zd::test::kDeclared;
using zd::test::kDeclaredCount;

namespace {

QString renderSpec(const MethodSpec& spec)
{
    QStringList parts;
    for (const auto& p : spec.params)
        parts << zd::test::renderParam(p.name, int(p.type), p.isVar);
    return parts.join(", ");
}

TEST(server_MethodTable, MatchesTheDeclarationInOrder)
{
    const auto& table = zd::server::methodTable();
    ASSERT_EQ(table.size(), kDeclaredCount);
    ASSERT_EQ(zd::kMethodCount, kDeclaredCount);
    for (int i = 0; i < table.size(); ++i) {
        EXPECT_EQ(int(table[i].id), i);
        EXPECT_EQ(table[i].name, QString::fromLatin1(kDeclared[i][0])) << i;
        EXPECT_EQ(renderSpec(table[i]), QString::fromLatin1(kDeclared[i][1])) << kDeclared[i][0];
    }
}

TEST(server_MethodTable, ResultsAndLookups)
{
    QSet<QString> names;
    for (const MethodSpec& spec : zd::server::methodTable()) {
        names.insert(spec.name);
        const bool text = spec.name == "EchoString" || spec.name == "ReverseString";
        EXPECT_EQ(spec.result, text ? zd::server::ResultType::Text : zd::server::ResultType::Integer)
            << spec.name.toStdString();
        EXPECT_EQ(zd::server::findMethod(spec.name), &spec);
    }
    EXPECT_EQ(names.size(), kDeclaredCount);
    EXPECT_EQ(zd::server::findMethod("exe_sql"), nullptr);
    EXPECT_EQ(zd::server::findMethod("TServerMethods1.Exe_SQL"), nullptr);
    EXPECT_EQ(zd::server::findMethod(""), nullptr);
}

struct FitCase
{
    ParamType type;
    QCborValue value;
    bool fits;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << zd::server::paramTypeName(c.type).toStdString() << " "
        << zd::server::describeValue(c.value).toStdString();
}

class server_ParamFit : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(server_ParamFit, ChecksWireTypes)
{
    EXPECT_EQ(zd::server::fitsType(GetParam().type, GetParam().value), GetParam().fits)
        << zd::server::describeValue(GetParam().value).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, server_ParamFit,
    ::testing::Values(FitCase{ParamType::Text, QStringLiteral(""), true}, FitCase{ParamType::Text, 1, false},
                      FitCase{ParamType::Text, QCborValue(nullptr), false},
                      FitCase{ParamType::Text, QCborValue(QByteArray("x")), false},
                      FitCase{ParamType::Integer, 2147483647, true},
                      FitCase{ParamType::Integer, -2147483647 - 1, true},
                      FitCase{ParamType::Integer, qint64(2147483648), false},
                      FitCase{ParamType::Integer, qint64(-2147483649), false},
                      FitCase{ParamType::Integer, 1.0, false}, FitCase{ParamType::Integer, true, false},
                      FitCase{ParamType::Currency, std::numeric_limits<qint64>::max(), true},
                      FitCase{ParamType::Currency, 12.5, false}, FitCase{ParamType::Currency, "12.5", false},
                      FitCase{ParamType::Variant, QCborValue(nullptr), true},
                      FitCase{ParamType::Variant, QCborMap{}, true},
                      FitCase{ParamType::Variant, QCborValue(QByteArray("\x89PNG")), true},
                      FitCase{ParamType::Variant, QStringLiteral("M001"), true}));

} // namespace
