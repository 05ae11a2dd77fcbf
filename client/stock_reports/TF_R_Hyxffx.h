#pragma once

#include "client/stock_reports/MemberReportQueries.h"

#include <QDialog>
#include <QStringList>
#include <array>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
namespace zd {
class ClientDataSet;
class DataGrid;
} // namespace zd

// "会员消费分析": seven independent pages, each with its own toolbar, filter row and "查询".
class TF_R_Hyxffx : public QDialog
{
public:
    enum Page
    {
        InactivePage,       // 会员最近消费
        MemberRankingPage,  // 会员消费排行
        ServiceRankingPage, // 服务消费排行
        ProductRankingPage, // 产品消费排行
        PackagePage,        // 会员套餐剩余统计
        RechargePage,       // 会员充值排行
        ProductSalesPage,   // 产品消费明细
        PageCount
    };

    // The controls of one page; a page lacks those its filter row does not have.
    struct ReportPage
    {
        QString caption;
        QPushButton* print = nullptr;
        QPushButton* exportButton = nullptr;
        QPushButton* quit = nullptr;
        QDateEdit* from = nullptr;
        QDateEdit* to = nullptr;
        QToolButton* range = nullptr;
        QPushButton* query = nullptr;
        QComboBox* branch = nullptr;
        QLineEdit* days = nullptr;   // 会员最近消费
        QLineEdit* search = nullptr; // member box, or the service, product or free search
        QLineEdit* item = nullptr;   // 会员套餐剩余统计: 项目编号
        zd::DataGrid* grid = nullptr;
        zd::ClientDataSet* cds = nullptr;
    };

    explicit TF_R_Hyxffx(QWidget* parent = nullptr);

    // "查询" of a page; the service ranking with the lines chosen.
    void query(Page page);
    void queryServices(ServiceLines lines);
    // The statement the page's filter row gives now.
    QString pageSql(Page page) const;
    Page frontPage() const;

    QTabWidget* PageControl1;
    std::array<ReportPage, PageCount> pages;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    QWidget* buildPage(Page page);
    AnalysisFilter filterOf(Page page) const;

    QStringList m_chainIds;
    ServiceLines m_serviceLines = ServiceLines::All;
};
