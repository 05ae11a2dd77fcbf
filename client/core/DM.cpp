/*
 * Builds and tears down the shared data module. The constructor names the objects, then defines
 * the fields of CDS_Tcxx_Xf and creates it; the other two datasets get no fields here. The
 * datasets and the popup are created with the module as parent, while Con1 is created without one
 * and deleted by hand.
 */
#include "client/core/DM.h"

#include "client/core/ServerConnection.h"
#include "client/core/U_Public.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/PopupNotice.h"

#include <QColor>

// The constructor does not set this; whoever creates the module has to store it here.
TDM* DM = nullptr;

using zd::FieldType;

TDM::TDM(QObject* parent)
    : QObject(parent), Con1(new ServerConnection), CDS_Czy(new zd::ClientDataSet(this)),
      CDS_Select_Hyxx(new zd::ClientDataSet(this)), CDS_Tcxx_Xf(new zd::ClientDataSet(this)),
      MSNPopUp1(new zd::PopupNotice(this))
{
    setObjectName(QStringLiteral("DM"));
    CDS_Czy->setObjectName(QStringLiteral("CDS_Czy"));
    CDS_Select_Hyxx->setObjectName(QStringLiteral("CDS_Select_Hyxx"));
    CDS_Tcxx_Xf->setObjectName(QStringLiteral("CDS_Tcxx_Xf"));
    MSNPopUp1->setObjectName(QStringLiteral("MSNPopUp1"));

    // The definitions must stand before createDataSet, which builds the empty dataset from them.
    CDS_Tcxx_Xf->addFieldDef(QStringLiteral("xzzt"), FieldType::Boolean);
    CDS_Tcxx_Xf->addFieldDef(QStringLiteral("S_ID"), FieldType::String, 20);
    CDS_Tcxx_Xf->addFieldDef(QStringLiteral("S_Name"), FieldType::String, 100);
    CDS_Tcxx_Xf->addFieldDef(QStringLiteral("S_Price"), FieldType::Float);
    CDS_Tcxx_Xf->addFieldDef(QStringLiteral("Package_SYCS"), FieldType::Integer);
    CDS_Tcxx_Xf->addFieldDef(QStringLiteral("Package_XFCS"), FieldType::Integer);
    CDS_Tcxx_Xf->addFieldDef(QStringLiteral("Package_DJ"), FieldType::Float);
    CDS_Tcxx_Xf->addFieldDef(QStringLiteral("ygtc"), FieldType::String, 200);
    CDS_Tcxx_Xf->addFieldDef(QStringLiteral("Package_LX"), FieldType::Integer);
    CDS_Tcxx_Xf->addFieldDef(QStringLiteral("Lx"), FieldType::String, 20);
    CDS_Tcxx_Xf->addFieldDef(QStringLiteral("ID"), FieldType::Integer);
    CDS_Tcxx_Xf->addFieldDef(QStringLiteral("jzrq"), FieldType::String, 20);
    CDS_Tcxx_Xf->addFieldDef(QStringLiteral("zje"), FieldType::Currency);
    CDS_Tcxx_Xf->createDataSet();

    MSNPopUp1->setColors(QColor(0x99, 0xCC, 0xFF), Qt::white);
    MSNPopUp1->setCascade(true);
}

TDM::~TDM()
{
    // The proxy refers to Con1.
    _Server.reset();
    // The datasets and the popup still exist at this point; QObject deletes its children after
    // this body has run.
    delete Con1;
}
