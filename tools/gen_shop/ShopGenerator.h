#pragma once

#include <QString>

namespace zd::tools {

struct ShopSize
{
    int members = 100000;
    int billLines = 1000000;
    int branches = 5;
    int staff = 40;
    int services = 200;
    int products = 500;
    int cardTypes = 6;
    int packages = 30;
};

struct ShopCounts
{
    qint64 members = 0;
    qint64 bills = 0;
    qint64 billLines = 0;
    qint64 commissions = 0;
    qint64 memberPackages = 0;
    qint64 stockMovements = 0;
    qint64 journal = 0;   // payment journal rows of bills
    qint64 recharges = 0; // stored-value recharges, each with its payment record
};

// Creates a new database file holding a shop of the given size: branches, staff, categories,
// services, products with stock, card types, packages, members with package items, and two
// years of bills (1 to 5 lines each, a tenth walk-ins) with their commission rows, numbered as
// the server numbers them. Member totals agree with their bills; each stock row has its opening
// movement and its product lines' sale movements, and its quantity is their sum. The payments
// journal holds each bill's row and the recharges that leave every member his balance. The same
// seed and size give the same rows. One transaction with prepared statements. Refuses an existing file;
// throws store::StoreError.
ShopCounts generateShop(const QString& path, quint64 seed, const ShopSize& size = {});

} // namespace zd::tools
