#include "supplierstore.h"

#include "data/query.h"
#include "data/database.h"
#include "registries/cpf.h"

namespace SupplierStore {

QList<Registered> withSameCpf(const Database &db, const QString &cpf, const QString &exceptCode)
{
    QList<Registered> found;
    const QString digits = digitsOnly(cpf);
    if (digits.isEmpty())
        return found;
    Query q(db, QStringLiteral("SELECT CODIGO, NOME FROM tbForn WHERE %1 = :cpf AND CODIGO <> :code ORDER BY CODIGO")
                    .arg(db.dialect().digits(QStringLiteral("CPF"))));
    q.bind("cpf", digits).bind("code", exceptCode).exec();
    while (q.next())
        found.append({q.value(0).toString(), q.value(1).toString()});
    return found;
}

} // namespace SupplierStore
