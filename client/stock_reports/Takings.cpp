/*
 * Fetches the takings of a period and carries them to labels and report variables. The tables in
 * takingsGroups() and combinedFigures() drive everything: addTakingsGroups builds one label per
 * figure and files it under its field name, showTakings writes the fetched row into those labels,
 * and setTakingsVariables copies their texts to the report. Combined totals are likewise computed
 * from the label texts, so the labels must be filled before totals or variables are taken from
 * them.
 */
#include "client/stock_reports/Takings.h"

#include "client/core/U_Public.h"
#include "client/core/pCCU.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataPacket.h"
#include "platform/report/Report.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

bool Select_Takings(const QString& from, const QString& to, const QString& operatorName,
                    const QString& branch, zd::ClientDataSet& figures)
{
    Variant packet;
    // The server's answer arrives in packet, the last argument. When the call fails, figures is
    // left as it was, so a caller that ignores the result would go on showing the previous range.
    if (!callServer(&TServerMethods1Client::Select_Jbtj, from, to, operatorName, branch, packet))
        return false;
    figures.loadPacket(zd::DataPacket::fromCbor(packet));
    return true;
}

const QList<TakingsGroup>& takingsGroups()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid. A field name here must match the packet's column, since it is also the label's
    // key. A null group title means the group goes into the box opened by the group before it, so
    // the first entry must have a title.
    static const QList<TakingsGroup> groups = {
        {"会员数据统计",
         "新增会员统计",
         {{nullptr,
           {{"xzhy", "新增会员数：", "新增会员数"},
            {"xzhy_czk", "储值卡交费：", "新增会员储值卡交费"},
            {"xzhy_tc", "套餐交费：", "新增会员套餐交费"},
            {"xzhy_ss", "实收：", "新增会员实收"}}},
          {"交费明细",
           {{"xzhy_xj", "现金：", "新增会员现金"},
            {"xzhy_xyk", "信用卡：", "新增会员信用卡"},
            {"xzhy_djq", "代金券：", "新增会员代金券"},
            {"xzhy_wx", "微信：", "新增会员微信"},
            {"xzhy_zfb", "支付宝：", "新增会员支付宝"}}}}},
        {nullptr,
         "会员交费统计",
         {{nullptr,
           {{"jf_czk", "储值卡交费：", "会员交费储值卡交费"},
            {"jf_tc", "套餐交费：", "会员交费套餐交费"},
            {"jf_ss", "实收：", "会员交费实收"}}},
          {"交费明细",
           {{"jf_xj", "现金：", "会员交费现金"},
            {"jf_xyk", "信用卡：", "会员交费信用卡"},
            {"jf_djq", "代金券：", "会员交费代金券"},
            {"jf_czkzf", "储值卡：", "会员交费储值卡"},
            {"jf_wx", "微信：", "会员交费微信"},
            {"jf_zfb", "支付宝：", "会员交费支付宝"}}}}},
        {nullptr,
         "会员退费统计",
         {{nullptr,
           {{"tf_czk", "储值卡退费：", "储值卡退费"},
            {"tf_tc", "套餐退费：", "套餐退费"},
            {"tf_ss", "实退：", "实退"}}},
          {"退费明细",
           {{"tf_xj", "现金：", "会员退费现金"},
            {"tf_xyk", "信用卡：", "会员退费信用卡"},
            {"tf_djq", "代金券：", "会员退费代金券"},
            {"tf_wx", "微信：", "会员退费微信"},
            {"tf_zfb", "支付宝：", "会员退费支付宝"}}}}},
        {"会员消费数据",
         "会员消费统计",
         {{nullptr,
           {{"xf_hl", "单次护理：", "单次护理"},
            {"xf_cp", "产品消费：", "产品消费"},
            {"xf_tc", "套餐消费：", "套餐消费"},
            {"xf_ss", "实收金额：", "实收金额"}}},
          {"消费明细",
           {{"xf_xj", "现金：", "会员消费现金"},
            {"xf_xyk", "信用卡：", "会员消费信用卡"},
            {"xf_djq", "代金券：", "会员消费代金券"},
            {"xf_czk", "储值卡：", "会员消费储值卡"},
            {"xf_wx", "微信：", "会员消费微信"},
            {"xf_zfb", "支付宝：", "会员消费支付宝"}}}}},
        {"会员还款数据",
         "会员还款明细",
         {{nullptr,
           {{"hk_ss", "合计：", "会员还款合计"},
            {"hk_xj", "现金：", "会员还款现金"},
            {"hk_xyk", "信用卡：", "会员还款信用卡"},
            {"hk_djq", "代金券：", "会员还款代金券"},
            {"hk_czk", "储值卡：", "会员还款储值卡"},
            {"hk_wx", "微信：", "会员还款微信"},
            {"hk_zfb", "支付宝：", "会员还款支付宝"}}}}},
    };
    return groups;
}

const QList<CombinedFigure>& combinedFigures()
{
    // Every parts list keeps the order new members, payments, refunds, consumption, repayments,
    // because combinedAmount finds the refund by its position. The stored-value card fields
    // jf_czkzf, xf_czk and hk_czk belong to no tender listed here.
    static const QList<CombinedFigure> figures = {
        {"zh_yyze", "营业总额：", "营业总额", {"xzhy_ss", "jf_ss", "tf_ss", "xf_ss", "hk_ss"}},
        {"zh_xj", "现金收入：", "现金收入", {"xzhy_xj", "jf_xj", "tf_xj", "xf_xj", "hk_xj"}},
        {"zh_xyk", "信用卡收入：", "信用卡收入", {"xzhy_xyk", "jf_xyk", "tf_xyk", "xf_xyk", "hk_xyk"}},
        {"zh_djq", "代金券：", "代金券收入", {"xzhy_djq", "jf_djq", "tf_djq", "xf_djq", "hk_djq"}},
        {"zh_wx", "微信收入：", "微信收入", {"xzhy_wx", "jf_wx", "tf_wx", "xf_wx", "hk_wx"}},
        {"zh_zfb", "支付宝收入：", "支付宝收入", {"xzhy_zfb", "jf_zfb", "tf_zfb", "xf_zfb", "hk_zfb"}},
    };
    return figures;
}

QString figureText(zd::Currency amount)
{
    return amount.format2();
}

zd::Currency figureAmount(const QString& text)
{
    // A label that is empty or holds other text yields zero instead of stopping the sum.
    return zd::Currency::parse(text).value_or(zd::Currency());
}

// `shown` maps a field name to the text on display, which keeps this function independent of where
// the labels live.
zd::Currency combinedAmount(const CombinedFigure& figure, const std::function<QString(const QString&)>& shown)
{
    zd::Currency sum;
    for (int i = 0; i < 5; ++i) {
        const zd::Currency part = figureAmount(shown(QLatin1String(figure.parts[i])));
        // Index 2 is the refund and is the only part subtracted: texts of 100.00, 50.00, 30.00,
        // 20.00 and 10.00 give 100 + 50 - 30 + 20 + 10 = 150.00.
        sum = i == 2 ? sum - part : sum + part;
    }
    return sum;
}

QLabel* takingsLabel(const QString& name)
{
    // The label has no parent yet; it gets one when the caller places it in a layout that belongs
    // to a widget.
    auto* label = new QLabel(QStringLiteral("0.00"));
    label->setObjectName(name);
    label->setMinimumWidth(70);
    return label;
}

void addTakingsGroups(QVBoxLayout* body, TakingsLabels& labels)
{
    // Kept across iterations so that a group without a title lands in the last titled box. It is
    // null until the first titled group, and the addWidget at the end of the loop relies on that
    // group coming first.
    QVBoxLayout* outerLayout = nullptr;
    for (const TakingsGroup& g : takingsGroups()) {
        if (g.title) {
            auto* outer = new QGroupBox(QString::fromUtf8(g.title));
            outerLayout = new QVBoxLayout(outer);
            body->addWidget(outer);
        }
        auto* box = new QGroupBox(QString::fromUtf8(g.subtitle));
        auto* grid = new QGridLayout(box);
        int line = 0;
        for (const TakingsRow& r : g.rows) {
            if (r.title)
                grid->addWidget(new QLabel(QString::fromUtf8(r.title)), line, 0);
            // Column 0 is reserved for the row title, even when there is none, so captions line up
            // between rows. Each figure then takes two columns: the first has its caption in 1 and
            // value in 2, the second in 3 and 4.
            int column = 1;
            for (const TakingsFigure& f : r.figures) {
                const QString name = QLatin1String(f.field);
                QLabel* value = takingsLabel(name);
                // The hash only refers to the label; the widget tree owns it, so the hash must not
                // be used after the window is gone.
                labels.insert(name, value);
                grid->addWidget(new QLabel(QString::fromUtf8(f.caption)), line, column++, Qt::AlignRight);
                grid->addWidget(value, line, column++);
            }
            ++line;
        }
        // columnCount() is one past the last used column. Stretching that empty column takes up
        // the spare width and keeps the figures together on the left.
        grid->setColumnStretch(grid->columnCount(), 1);
        outerLayout->addWidget(box);
    }
}

void showTakings(const zd::ClientDataSet& figures, const TakingsLabels& labels)
{
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        // A label whose field the row lacks keeps its present text, so labels that are not packet
        // fields may share the hash.
        const zd::Field* field = figures.findField(it.key());
        if (!field)
            continue;
        // The member count is the one figure that is not money: 5 is shown as "5人", where the
        // money branch would give it two decimals.
        if (it.key() == QLatin1String("xzhy"))
            it.value()->setText(QString::number(field->asInteger()) + QStringLiteral("人"));
        else
            it.value()->setText(figureText(field->asCurrency()));
    }
}

void setTakingsVariables(zd::Report& report, const TakingsLabels& labels)
{
    // The loop runs over the table and not over the labels, so every variable is set; one without
    // a label becomes an empty text and cannot keep a value from an earlier run.
    for (const TakingsGroup& g : takingsGroups())
        for (const TakingsRow& r : g.rows)
            for (const TakingsFigure& f : r.figures) {
                const QLabel* label = labels.value(QLatin1String(f.field));
                report.setVariable(QString::fromUtf8(f.variable), label ? label->text() : QString());
            }
}
