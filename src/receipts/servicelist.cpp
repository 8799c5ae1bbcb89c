#include "servicelist.h"

#include "data/query.h"

#include <QSqlQueryModel>

namespace ServiceList {

QString statement()
{
    return QStringLiteral(
        "SELECT Tbservicos.Doc, Tbservicos.Historico, Tbservicos.Tipo, Tbservicos.Inss, Tbservicos.Iss, "
        "Tbservicos.BaseIR, Tbservicos.Objeto, Tbservicos.BaseInss, Tbforn.NOME, Tbsec.DESCRICAO, "
        "Tbsec.CpfOrdenador, Tbsec.Ordenador, Tbforn.CPF, Tbforn.ENDERECO, Tbforn.RG, Tbforn.CIDADE, "
        "Tbforn.BAIRRO, Tbforn.DEP, Tbforn.ESTADO, Tbservicos.Ja, Tbservicos.Fornecedor, Tbservicos.Secretaria, "
        "Tbservicos.programa, Tbservicos.Setor "
        "FROM \"tbServicos.DB\" Tbservicos "
        "   INNER JOIN \"tbForn.DB\" Tbforn ON  (Tbservicos.Fornecedor = Tbforn.CODIGO) "
        "   INNER JOIN \"tbSec.DB\" Tbsec ON  (Tbservicos.Secretaria = Tbsec.COD) "
        "WHERE   (Tbservicos.Secretaria = :SE) AND  (Tbservicos.Tipo = :TIP) "
        "ORDER BY NOME COLLATE PTBR");
}

QSqlQueryModel *model(const Database &db, const QString &department, const QString &kind)
{
    Query q(db, statement(), false);
    q.bind("SE", department).bind("TIP", kind).exec();
    auto *m = new QSqlQueryModel;
    m->setQuery(std::move(q.sqlQuery()));
    while (m->canFetchMore())
        m->fetchMore(); // a department's services: a few hundred rows at most
    return m;
}

QSqlQueryModel *departments(const Database &db)
{
    Query q(db, QStringLiteral("SELECT COD, DESCRICAO FROM \"tbSec.DB\" ORDER BY DESCRICAO COLLATE PTBR"), false);
    q.exec();
    auto *m = new QSqlQueryModel;
    m->setQuery(std::move(q.sqlQuery()));
    return m;
}

} // namespace ServiceList
