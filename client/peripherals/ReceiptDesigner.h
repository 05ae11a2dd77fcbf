#pragma once

#include "platform/report/ReportDesigner.h"

// The designer on the template of one receipt kind (1 to 6) and paper (0 76 mm, 1 21 × 9.5 cm,
// 2 A4): report/<name><paper>.rmf, with the variables and dataset fields the kind's filler
// provides and sample values of them for the preview.
class ReceiptDesigner : public zd::ReportDesigner
{
    Q_OBJECT
public:
    ReceiptDesigner(int kind, int paper, QWidget* parent = nullptr);

    // What the kind's template may show, and its sample values.
    static zd::ReportDesignSources sources(int kind);
    // The page of a receipt paper.
    static zd::ReportPage::Paper pageOf(int paper);
};
