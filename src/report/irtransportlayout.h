#pragma once

#include "report/layout.h"

// The built-in layout of the report of income tax withheld on transport
// receipts, drawn by the layout engine from two views: "qrPadrao" (one row per
// supplier: Forn, NOME, DEP) and "qrDet" (the supplier's receipts: forn, Total,
// Inss, Irrf, Data, ...), linked by qrDet.forn = qrPadrao.Forn.
namespace IrTransportLayout {

inline constexpr const char *SupplierView = "qrPadrao";
inline constexpr const char *ReceiptView = "qrDet";

Layout build();

}
