#pragma once

#include <QIdentityProxyModel>
#include <QString>

class Query;
class QSqlQueryModel;

// The rows of a store's statement as an item model for a grid or a lookup
// box, fetched as the view scrolls. Columns are found by the names the
// store's statement gives them; the statement itself stays in the store.
class QueryModel : public QIdentityProxyModel
{
public:
    // Takes over a scrollable query that has run.
    explicit QueryModel(Query &query);

    // The column shown as `name` (any case); -1 when absent.
    int column(const QString &name) const;
    QString columnName(int column) const;

private:
    QSqlQueryModel *m_rows; // a child: goes after the views have let go of this model

};
