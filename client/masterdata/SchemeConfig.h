#pragma once

#include "client/core/pCCU.h"
#include "platform/data/Currency.h"
#include "platform/data/FieldType.h"
#include "platform/ui/DataGridModel.h"

#include <QList>
#include <QString>
#include <QStringList>

// One kind of item a scheme is set for: where its usable items are and how the editor names it.
struct SchemeItemKind
{
    int zt;             // Promotions.zt / Deduct_Program.zt
    QString caption;    // "服务项目": the filter entry and the item grid's 所属类别
    QString table;      // "Services"
    QString codeColumn; // "S_ID"
    QString nameColumn; // "S_Name"
    QString nameCodeColumn;
    QString priceColumn;
    QString remarkColumn;
    QString disabledColumn;
    QString categoryColumn; // empty: no category scope
    QString categoryTable;  // "Services_Lb"
    QString groupCaption;   // "服务项目"
    QString codeLabel;      // "项目编号："
    QString nameLabel;      // "项目名称："
    QString settingsCaption;
    // Promotions: the entries of "保存方式：" (the third with %1 for the category caption);
    // commission: the one box.
    QStringList scopes;
};

// What one rule gives a row: the factor or percentage, the amount and the description.
struct SchemeOutcome
{
    double factor = 0;
    zd::Currency money;
    QString note;
};

// Promotion schemes and commission programs: the same window, editor and row dialog, made of
// these differences.
struct SchemeConfig
{
    bool promotions = true;

    QString windowName;    // "F_B_Promotions", also the "Grid.ini" section
    QString windowCaption; // "促销方案"
    QString pageCaption;   // "促销方案设置"
    QString statusText;
    bool queryOnOpen = true;
    bool queryPage = true;
    QList<SchemeItemKind> kinds;

    QString detailTitle; // "促销方案明细"
    QList<zd::GridColumn> detailColumns;

    // Fields of a detail row and of a per-target row.
    QString targetField;   // "C_Name" / "Staff_LB"
    QString targetIdField; // "C_ID"; empty: the target is its name
    QString typeField;
    QString factorField;
    QString moneyField;
    QString noteField;
    QString captionField;   // "Promotions_Type_BZ" / "Deduct_Type_bz"
    QString perTargetField; // "Promotions_zt" / "Deduct_zt"
    QList<zd::FieldDef> headerFields;
    QList<zd::FieldDef> rowFields;
    QList<zd::GridColumn> rowColumns; // the editor's per-target grid

    QString editorName;
    QString editorCaption;
    QString unifiedCaption;          // "所有会员类型统一优惠"
    QString perTargetCaption;        // "指定会员类型优惠"
    QString typeLabel;               // "促销方式："
    QStringList typeCaptions;        // the type list
    QStringList hints;               // the hint line of each unified type
    QStringList units;               // the unit of types 1 and 2
    bool typeChangeSetsValue = true; // type 1 → 1, type 2 → the item price
    bool factorAtMostOne = true;     // 0 → 1, above 1 refused
    bool validity = true;            // "促销方案有效期"

    QString rowDialogName;    // "F_yhsz"
    QString rowDialogCaption; // "优惠设置"
    QString rowTypeLabel;     // "优惠方式："
    // Type 0 in a per-target row keeps the row's former amount and description.
    bool noneKeepsRow = true;

    int (TServerMethods1Client::*method)(QString&, const Variant&, const Variant&) = nullptr;

    // The details of an item: one row per target with the item's stored rule or the defaults.
    QString detailSql(int zt, const QString& code) const;
    // Every target with the defaults: what the details fall back on.
    QString fallbackSql(zd::Currency price) const;
    // The usable items of a kind (0: every kind) whose code, name or name code contains `text`.
    QString itemSql(int zt, const QString& text) const;

    // What a type with the value typed (`valueText`) gives an item of `price`; type 0 the unified
    // outcome (a per-target row may keep its own, noneKeepsRow).
    SchemeOutcome outcome(int type, const QString& valueText, zd::Currency price) const;
};

const SchemeConfig& promotionScheme();
const SchemeConfig& commissionScheme();
