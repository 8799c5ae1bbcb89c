#pragma once

#include <QString>

// The kinds of receipt, as stored in Tipo of services and receipts.
namespace ReceiptKind {
inline const QString Servicos = QStringLiteral("SERVIÇOS");
inline const QString Transportes = QStringLiteral("TRANSPORTES");
// Rent withholds no tax.
inline const QString AluguelDeImoveis = QStringLiteral("ALUGUEL DE IMÓVEIS");
inline const QString Viagens = QStringLiteral("VIAGENS");
}
