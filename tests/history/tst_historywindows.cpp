#include "data/ui/currencyedit.h"
#include "data/ui/dateedit.h"
#include "data/ui/lookupbox.h"
#include "fixture.h"
#include "history/ui/historywindows.h"
#include "data/ui/application.h"
#include "data/querymodel.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

class TstHistoryWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setupApplication(*qApp); }
    void opensWithDefaultPeriodAndEmptyChoices();
    void printingBeforeAplicar_data();
    void printingBeforeAplicar();
    void emptyEndDate_data();
    void emptyEndDate();
    void supplierCheckComesBeforeDateCheck();
    void supplierTaxesTotalsAndHeading();
    void kindFilterAndItsTotals();
    void maintenanceNoYesAndEmptyList();
    void reprintFindsAndPrintsTheChosenReceipts();
    void columnWidthsSurviveAnotherAplicar();
    void reprintColumnsFollowTheData();
    void headingsReadAsTheClerkSpeaks_data();
    void headingsReadAsTheClerkSpeaks();
};

namespace {
void setPeriod(ReceiptListWindow &w, const QString &from, const QString &to)
{
    w.fromDateEdit->setText(from);
    w.toDateEdit->setText(to);
}
QString shownTotal(CurrencyEdit *e)
{
    return e->text().replace(QChar(0xA0), u' ');
}
} // namespace

void TstHistoryWindows::opensWithDefaultPeriodAndEmptyChoices()
{
    TempDatabase t;
    seedReceipts(*t.db);
    ScriptedPrompter p;
    ReprintWindow w(*t.db, p);
    QCOMPARE(w.windowTitle(), QStringLiteral("Zelvarin - Reimpressão de Recibos"));
    QCOMPARE(w.fromDateEdit->date(), QDate::currentDate().addDays(-30));
    QCOMPARE(w.toDateEdit->date(), QDate::currentDate());
    QCOMPARE(w.departmentBox->currentText(), QStringLiteral("TODAS"));
    QCOMPARE(w.supplierBox->currentText(), QStringLiteral("TODOS"));
    QCOMPARE(chosenCode(w.supplierBox), QStringLiteral("000000"));
    QCOMPARE(w.departmentBox->maxVisibleItems(), 8);
    QVERIFY(chooseCode(w.departmentBox, "000003"));
    QCOMPARE(w.departmentBox->currentText(), QStringLiteral("EDUCACAO"));
    QVERIFY(!w.listed());
}

void TstHistoryWindows::printingBeforeAplicar_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("message");
    QTest::newRow("reprint") << 0 << "Não existem recibos para serem impressos!";
    QTest::newRow("services report") << 1 << "Não existem dados para serem impressos!";
    QTest::newRow("supplier taxes") << 2 << "Não existem dados para serem impressos!";
    QTest::newRow("collected taxes") << 3 << "Não existem dados para serem impressos!";
}

void TstHistoryWindows::printingBeforeAplicar()
{
    QFETCH(int, window);
    QFETCH(QString, message);
    TempDatabase t;
    seedReceipts(*t.db);
    ScriptedPrompter p;
    std::unique_ptr<ReceiptListWindow> w;
    switch (window) {
    case 0: w = std::make_unique<ReprintWindow>(*t.db, p); break;
    case 1: w = std::make_unique<ServicesReportWindow>(*t.db, p); break;
    case 2: w = std::make_unique<SupplierTaxReportWindow>(*t.db, p); break;
    default: w = std::make_unique<TaxesCollectedWindow>(*t.db, p); break;
    }
    w->actionButton->click();
    QCOMPARE(p.texts(), QStringList{message});
    QCOMPARE(p.boxes[0].caption, QStringLiteral("Atenção"));
}

void TstHistoryWindows::emptyEndDate_data()
{
    QTest::addColumn<bool>("report");
    QTest::newRow("reprint accepts it and lists nothing") << false;
    QTest::newRow("services report refuses it") << true;
}

void TstHistoryWindows::emptyEndDate()
{
    QFETCH(bool, report);
    TempDatabase t;
    seedReceipts(*t.db);
    ScriptedPrompter p;
    std::unique_ptr<ReceiptListWindow> w;
    if (report)
        w = std::make_unique<ServicesReportWindow>(*t.db, p);
    else
        w = std::make_unique<ReprintWindow>(*t.db, p);
    w->show();
    setPeriod(*w, "01/03/2026", "");
    w->applyButton->click();
    if (report) {
        QCOMPARE(p.texts(), QStringList{"Datas inválidas!\nInforme uma data válida."});
        QVERIFY(!w->listed());
    } else {
        QVERIFY(p.boxes.isEmpty());
        QVERIFY(w->listed());
        QCOMPARE(w->totals().count, 0);
    }
}

void TstHistoryWindows::supplierCheckComesBeforeDateCheck()
{
    TempDatabase t;
    seedReceipts(*t.db);
    ScriptedPrompter p;
    SupplierTaxReportWindow w(*t.db, p);
    // A report of one supplier: TODOS is not offered, and none is chosen.
    QCOMPARE(w.supplierBox->currentIndex(), -1);
    QVERIFY(!chooseCode(w.supplierBox, "000000"));
    QCOMPARE(w.supplierBox->findText("TODOS"), -1);
    QVERIFY(w.supplierBox->count() > 0);
    setPeriod(w, "", "99/99/9999");
    w.applyButton->click();
    QCOMPARE(p.texts(), QStringList{"Por favor, selecione um fornecedor"});
    QVERIFY(chooseCode(w.supplierBox, "000001"));
    w.applyButton->click();
    QCOMPARE(p.lastText(), QStringLiteral("Datas inválidas!\nInforme uma data válida."));
}

void TstHistoryWindows::supplierTaxesTotalsAndHeading()
{
    TempDatabase t;
    seedReceipts(*t.db);
    ScriptedPrompter p;
    SupplierTaxReportWindow w(*t.db, p);
    QVERIFY(chooseCode(w.supplierBox, "000002"));
    setPeriod(w, "01/01/2026", "31/12/2026");
    w.applyButton->click();
    QVERIFY(p.boxes.isEmpty());
    QCOMPARE(w.totals().count, 2);
    QCOMPARE(shownTotal(w.totalEdit), QStringLiteral("R$ 2.600,09")); // 2500.10 + 99.99
    QCOMPARE(shownTotal(w.irrfTotalEdit), QStringLiteral("R$ 13,35"));   // IRRF
    QCOMPARE(shownTotal(w.inssTotalEdit), QStringLiteral("R$ 0,00"));
    QCOMPARE(w.heading().secretaria, QStringLiteral("TODAS"));
    QCOMPARE(w.heading().fornecedor, QStringLiteral("BRUNO REIS"));
    QCOMPARE(w.heading().dataInicio, QDate(2026, 1, 1));
    // The grid shows the configured columns, dated rows first to last.
    QTableView *grid = w.receiptsGrid;
    const int dataCol = w.listModel()->column("Data");
    QCOMPARE(grid->model()->index(0, dataCol).data().toString(), QStringLiteral("2026-02-28"));
    QCOMPARE(grid->isColumnHidden(w.listModel()->column("Extenso")), true);
}

void TstHistoryWindows::kindFilterAndItsTotals()
{
    TempDatabase t;
    seedReceipts(*t.db);
    ScriptedPrompter p;
    TaxesCollectedWindow w(*t.db, p);
    setPeriod(w, "01/01/2026", "31/12/2026");
    w.kindBox->setCurrentText("TRANSPORTES");
    w.applyButton->click();
    QCOMPARE(w.totals().count, 2);
    QCOMPARE(shownTotal(w.totalEdit), QStringLiteral("R$ 2.600,09"));
    w.kindBox->setCurrentText("VIAGENS"); // no Aplicar: nothing changes
    QCOMPARE(w.totals().count, 2);
    w.kindBox->setCurrentText("NADA");
    w.applyButton->click();
    QCOMPARE(w.totals().count, 0);
    QCOMPARE(shownTotal(w.totalEdit), QStringLiteral("R$ 0,00"));
    w.actionButton->click();
    QCOMPARE(p.lastText(), QStringLiteral("Não existem dados para serem impressos!"));
}

void TstHistoryWindows::maintenanceNoYesAndEmptyList()
{
    TempDatabase t;
    seedReceipts(*t.db);
    ScriptedPrompter p;
    ReceiptDeletionWindow w(*t.db, p);
    QCOMPARE(w.windowTitle(), QStringLiteral("Zelvarin - Exclusão de Recibos"));
    w.show();
    p.answers = {Prompter::Answer::Yes};
    w.actionButton->click(); // before any list
    QCOMPARE(p.texts(), (QStringList{"Tem certeza que deseja excluir este recibo?",
                                     "Erro ao excluir recibo.\nSe persistir, contate o fabricante."}));
    QCOMPARE(p.boxes[0].buttons, Prompter::Buttons::YesNoDefaultNo); // what cannot be undone defaults to Não

    setPeriod(w, "01/03/2026", "31/03/2026");
    w.applyButton->click();
    QCOMPARE(w.totals().count, 3);
    w.receiptsGrid->selectRow(1);
    p.boxes.clear();
    p.answers = {Prompter::Answer::No};
    w.actionButton->click();
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos").scalar().toInt(), 7);
    QCOMPARE(w.totals().count, 3);

    p.answers = {Prompter::Answer::Yes};
    w.actionButton->click();
    QCOMPARE(Query(*t.db, "SELECT count(*) FROM tbRecibos WHERE Cod = '000002'").scalar().toInt(), 0);
    QCOMPARE(w.totals().count, 2);
    QCOMPARE(w.receiptsGrid->currentIndex().row(), 0);
    QCOMPARE(p.texts(),
             (QStringList{"Tem certeza que deseja excluir este recibo?\n\nRecibo nº 000002 — BRUNO REIS — R$\u00A02.500,10",
                          "Tem certeza que deseja excluir este recibo?\n\nRecibo nº 000002 — BRUNO REIS — R$\u00A02.500,10"}));
}

void TstHistoryWindows::reprintFindsAndPrintsTheChosenReceipts()
{
    TempDatabase t;
    seedReceipts(*t.db);
    ScriptedPrompter p;
    ReprintWindow w(*t.db, p);
    QStringList printed;
    w.runPrintout = [&](const Printout &printout) { printed = printout.codes(); };
    w.show();
    setPeriod(w, "01/03/2026", "31/03/2026");
    w.applyButton->click();
    QCOMPARE(w.totals().count, 3);
    // The code first, and the amount.
    QHeaderView *header = w.receiptsGrid->horizontalHeader();
    const QueryModel *r = w.listModel();
    QCOMPARE(header->logicalIndex(0), r->column("Cod"));
    QVERIFY(!w.receiptsGrid->isColumnHidden(r->column("Total")));

    QStringList listed;
    for (int row = 0; row < w.listModel()->rowCount(); ++row)
        listed << w.listModel()->index(row, r->column("Cod")).data().toString();
    QCOMPARE(listed.size(), 3);
    w.actionButton->click(); // nothing selected: every receipt listed
    QCOMPARE(printed, listed);
    w.receiptsGrid->selectionModel()->select(w.listModel()->index(0, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.receiptsGrid->selectionModel()->select(w.listModel()->index(2, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.actionButton->click();
    QCOMPARE(printed, (QStringList{listed[0], listed[2]}));

    // "Recibo nº" finds one receipt, outside the period too.
    w.codeEdit->setText("5");
    w.applyButton->click();
    QCOMPARE(w.totals().count, 1);
    w.actionButton->click();
    QCOMPARE(printed, QStringList{"000005"});
}

void TstHistoryWindows::columnWidthsSurviveAnotherAplicar()
{
    TempDatabase t;
    seedReceipts(*t.db);
    ScriptedPrompter p;
    ReceiptDeletionWindow w(*t.db, p);
    w.show();
    setPeriod(w, "01/03/2026", "31/03/2026");
    w.applyButton->click();
    const int nome = w.listModel()->column("NOME");
    const int data = w.listModel()->column("Data");
    const int measured = w.receiptsGrid->columnWidth(nome);
    w.receiptsGrid->setColumnWidth(data, 150); // as if dragged by the user
    setPeriod(w, "15/03/2026", "15/03/2026"); // a shorter list
    w.applyButton->click();
    QCOMPARE(w.totals().count, 1);
    QCOMPARE(w.receiptsGrid->columnWidth(nome), measured);
    QCOMPARE(w.receiptsGrid->columnWidth(data), 150);
}

// The reprint window opens on a period without receipts: the next list's
// long name and amount get the room they need.
void TstHistoryWindows::reprintColumnsFollowTheData()
{
    TempDatabase t;
    seedReceipts(*t.db);
    t.db->exec("UPDATE tbForn SET NOME = 'MARIA APARECIDA DOS SANTOS FIGUEIREDO DE ALBUQUERQUE' WHERE CODIGO = '000002'");
    ScriptedPrompter p;
    ReprintWindow w(*t.db, p);
    w.show();
    setPeriod(w, "01/01/2020", "31/01/2020"); // nothing
    w.applyButton->click();
    QCOMPARE(w.totals().count, 0);
    setPeriod(w, "01/03/2026", "31/03/2026");
    w.applyButton->click();
    QVERIFY(w.totals().count > 0);
    const QFontMetrics metrics = w.receiptsGrid->fontMetrics();
    for (const QString &field : {QStringLiteral("NOME"), QStringLiteral("Total")}) {
        const int c = w.listModel()->column(field);
        QVERIFY2(c >= 0 && !w.receiptsGrid->isColumnHidden(c), qPrintable(field));
        int widest = 0;
        for (int row = 0; row < w.listModel()->rowCount(); ++row) {
            const QModelIndex index = w.listModel()->index(row, c);
            const QString shown = w.receiptsGrid->itemDelegateForColumn(c)
                ? static_cast<QStyledItemDelegate *>(w.receiptsGrid->itemDelegateForColumn(c))->displayText(index.data(), QLocale())
                : index.data().toString();
            widest = std::max(widest, metrics.horizontalAdvance(shown));
        }
        QVERIFY2(w.receiptsGrid->columnWidth(c) > widest,
                 qPrintable(QStringLiteral("%1: %2 px for %3 px").arg(field).arg(w.receiptsGrid->columnWidth(c)).arg(widest)));
    }
}

// The grid's headings and the period's labels in words, never a stored
// column's name ("DESCRICAO") nor "de … à …".
void TstHistoryWindows::headingsReadAsTheClerkSpeaks_data()
{
    QTest::addColumn<bool>("reprint");
    QTest::addColumn<QStringList>("headings");
    QTest::newRow("reprint") << true
                             << QStringList{"Recibo nº", "Data", "Tipo", "Secretaria", "Fornecedor", "Valor"};
    QTest::newRow("maintenance") << false
                                 << QStringList{"Recibo nº", "Data", "Tipo de Serviço", "Secretaria", "Fornecedor",
                                                "Valor"};
}

void TstHistoryWindows::headingsReadAsTheClerkSpeaks()
{
    QFETCH(bool, reprint);
    QFETCH(QStringList, headings);
    TempDatabase t;
    seedReceipts(*t.db);
    ScriptedPrompter p;
    std::unique_ptr<ReceiptListWindow> w;
    if (reprint)
        w = std::make_unique<ReprintWindow>(*t.db, p);
    else
        w = std::make_unique<ReceiptDeletionWindow>(*t.db, p);
    w->show();
    setPeriod(*w, "01/03/2026", "31/03/2026");
    w->applyButton->click();
    QStringList shown;
    QHeaderView *header = w->receiptsGrid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (!w->receiptsGrid->isColumnHidden(c))
            shown << w->listModel()->headerData(c, Qt::Horizontal).toString();
    }
    QCOMPARE(shown, headings);
    QStringList labels;
    for (const QLabel *label : w->findChildren<QLabel *>())
        labels << label->text();
    QVERIFY(labels.contains(QStringLiteral("Período: de")));
    QVERIFY(labels.contains(QStringLiteral("a")));
    QVERIFY(!labels.contains(QStringLiteral("à")));
}

QTEST_MAIN(TstHistoryWindows)
#include "tst_historywindows.moc"
