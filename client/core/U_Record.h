#pragma once

#include "platform/data/Currency.h"

#include <QString>

// The plain records the windows fill and hand to the receipt and SMS routines. They are copied by
// value: a routine that takes one never writes back. Text is empty, numbers 0 and flags false
// until the caller sets them.

// One saved consumption bill, for the consumption receipt.
struct THyxx_Print
{
    QString hykh; // card number; kWalkInCard for a walk-in customer (no balance or points printed)
    QString hyxm;
    QString hyklx;
    int hyjf = 0;
    zd::Currency knje;
    QString lxdh;
    zd::Currency xfje; // bill total
    int bcjf = 0;      // points earned by this bill
    zd::Currency xj;
    zd::Currency czk;
    zd::Currency djq;
    zd::Currency xyk;
    zd::Currency zl; // change handed back
    zd::Currency qk; // left on account
    zd::Currency wx;
    zd::Currency zfb;
    QString U_Name;
    QString xfrq;
    QString bz;
    QString ID; // bill number: the receipts read the bill's lines by it

    bool operator==(const THyxx_Print&) const = default;
};

// The card number of a walk-in customer's bill.
inline const QString kWalkInCard = QStringLiteral("无");

// One stored-value recharge or refund.
struct THycz
{
    QString hykh; // the receipts read the member's current points and balance by it
    QString hymx;
    QString hylx;
    QString lxdh;
    QString czrq;
    int hyjf = 0;      // carried; the receipts print the value read back
    zd::Currency knje; // carried; the receipts print the value read back
    zd::Currency czje; // recharge: paid in; refund: refunded
    zd::Currency sjcr; // recharge: credited to the card; refund: actually paid out
    zd::Currency xj;
    zd::Currency xyk;
    zd::Currency djq;
    zd::Currency wx;
    zd::Currency zfb;
    QString yg; // sales consultant
    QString bz;
    QString u_name;

    bool operator==(const THycz&) const = default;
};

// One package purchase or refund (with the caller's package rows), and the desk's payment reprint.
struct THycz_Tcjf
{
    QString hykh;
    QString hymx;
    QString hylx;
    QString lxdh;
    QString czrq;
    QString jrrq;      // the member's join date
    int hyjf = 0;      // printed as it is
    zd::Currency tcje; // value of the packages, or of the returned uses
    zd::Currency jfje; // price paid, or amount refunded
    zd::Currency xj;
    zd::Currency czk;
    zd::Currency xyk;
    zd::Currency djq;
    zd::Currency wx;
    zd::Currency zfb;
    QString yg;
    QString bz;
    QString u_name;
    zd::Currency ys; // payment reprint: receivable, received, discount, kind text
    zd::Currency Ss;
    zd::Currency yh;
    QString Sm;

    bool operator==(const THycz_Tcjf&) const = default;
};

// The 58 mm settings of one receipt kind, read from "Sys_Setup.ini"; never filled by callers.
struct TPrint_Record
{
    QString bt1; // title one, double height, centred
    QString bt2; // title two, centred
    QString P_Name;
    QString jz1;
    QString jz2;
    int XP_KH = 0; // blank lines after each copy
    int fs = 0;    // copies
    bool XP_Image1 = false;
    bool XP_Image2 = false;
    QString Image_Str1; // logo picture
    QString Image_Str2; // QR-code picture
    bool qx = false;    // open the cash drawer
    bool Print_Tel = false;

    bool operator==(const TPrint_Record&) const = default;
};

// One automatic SMS: the template, the values of its placeholders, the recipient and the kind.
struct Thyxx_SMS
{
    QString hykh;
    QString hymc;
    QString lxdh; // the number the message goes to
    zd::Currency jfje;
    zd::Currency xfje;
    zd::Currency knje;
    zd::Currency ljxf;
    int bcjf = 0;
    int dqjf = 0;
    QString hysr;
    int dhjf = 0;
    int xfcs = 0;
    QString khmc;
    zd::Currency ysje;
    zd::Currency ssje;
    zd::Currency yhje;
    zd::Currency qkje;
    QString SMS_nr; // empty: no message
    QString Sms_lx;
    QString xfmc; // item names joined by ";"
    int sycs = 0;
    zd::Currency zsje;
    bool Send_zt = false; // ask before sending

    bool operator==(const Thyxx_SMS&) const = default;
};

// One row of the SMS log.
struct TUpdate_SMS
{
    QString Tel; // one number, or several one per line
    QString nr;
    QString M_Name;
    QString zt;
    int sl = 0;
    QString bz;

    bool operator==(const TUpdate_SMS&) const = default;
};
