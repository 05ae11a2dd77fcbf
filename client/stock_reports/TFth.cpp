/*
 * Passes 3 to the TFjh constructor; all other behaviour is inherited.
 */
#include "client/stock_reports/TFth.h"

TFth::TFth(QWidget* parent) : TFjh(3, parent) {}
