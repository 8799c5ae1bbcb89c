#include "payingsourcestore.h"

#include "data/access.h"
#include "data/audit.h"
#include "data/query.h"
#include "data/database.h"
#include "registries/cpf.h"

#include <QHash>

namespace PayingSourceStore {

QList<Source> sources(const Database &db)
{
    QHash<QString, QStringList> departments;
    Query sec(db, QStringLiteral("SELECT %1, DESCRICAO FROM tbSec ORDER BY DESCRICAO COLLATE PTBR, COD")
                      .arg(db.dialect().digits(QStringLiteral("CNPJ"))));
    sec.exec();
    while (sec.next()) {
        const QString cnpj = sec.value(0).toString();
        if (!cnpj.isEmpty())
            departments[cnpj] << sec.value(1).toString();
    }
    sec.finish();

    Query q(db, QStringLiteral("SELECT c.CNPJ, n.Nome FROM (SELECT %1 AS CNPJ FROM tbSec UNION "
                               "SELECT CnpjFonte FROM tbRecibos UNION SELECT CNPJ FROM tbFontes) c "
                               "LEFT JOIN tbFontes n ON n.CNPJ = c.CNPJ "
                               "WHERE c.CNPJ IS NOT NULL AND c.CNPJ <> '' ORDER BY c.CNPJ")
                    .arg(db.dialect().digits(QStringLiteral("CNPJ"))));
    q.exec();
    QList<Source> out;
    while (q.next()) {
        Source s;
        s.cnpj = q.value(0).toString();
        s.name = q.value(1).toString();
        s.departments = departments.value(s.cnpj);
        out << s;
    }
    return out;
}

QString name(const Database &db, const QString &cnpj)
{
    return Query(db, QStringLiteral("SELECT Nome FROM tbFontes WHERE CNPJ = :c"))
        .bind(QStringLiteral("c"), digitsOnly(cnpj))
        .scalar()
        .toString();
}

void setName(const Database &db, const QString &cnpj, const QString &name)
{
    const QString digits = digitsOnly(cnpj);
    const QString text = name.trimmed().left(NameWidth);
    Transaction tx(db);
    Access::require(db, Access::Action::ChangeSettings);
    const QString before = Query(db, QStringLiteral("SELECT Nome FROM tbFontes WHERE CNPJ = :c") + db.dialect().forUpdate())
                               .bind(QStringLiteral("c"), digits)
                               .scalar()
                               .toString();
    Query(db, QStringLiteral("DELETE FROM tbFontes WHERE CNPJ = :c")).bind(QStringLiteral("c"), digits).exec();
    if (!digits.isEmpty() && !text.isEmpty()) {
        Query(db, QStringLiteral("INSERT INTO tbFontes (CNPJ, Nome) VALUES (:c, :n)"))
            .bind(QStringLiteral("c"), digits)
            .bind(QStringLiteral("n"), text)
            .exec();
    }
    const QString detail = Audit::describeChanges({QStringLiteral("Nome")}, {before},
                                                  {digits.isEmpty() ? before : text});
    if (!detail.isEmpty())
        Audit::record(db, Audit::SettingsChanged, QStringLiteral("tbFontes"), digits, detail);
    tx.commit();
}

} // namespace PayingSourceStore
