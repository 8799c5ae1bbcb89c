#include "eventtools.h"

#include "support/testsupport.h"

#include "data/prompter.h"
#include "data/query.h"
#include "data/table.h"
#include "events/eventsettingsstore.h"
#include "events/monthsummary.h"
#include "events/ui/eventsettingswindow.h"
#include "events/ui/montheventsdialog.h"
#include "data/ui/application.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {
void seed(const Database &db)
{
    db.exec("INSERT INTO tbSec (COD, DESCRICAO, CNPJ) VALUES ('000001', 'PREFEITURA', '11.222.333/0001-81'), "
            "('000002', 'SAUDE', '44.555.666/0001-99')");
    db.exec("INSERT INTO tbForn (CODIGO, NOME, CPF, Nascimento) VALUES ('000001', 'ANA LIMA', '11144477735', '1980-05-17')");
    db.exec("INSERT INTO tbServicos (Doc, Tipo, BaseIR, BaseInss) VALUES ('000001', 'SERVIÇOS', 100, 100)");
    db.exec("INSERT INTO tbRecibos (Cod, Forn, Cpf, Secretaria, Serv, Tipo, Data, Total, Inss, Iss, Irrf, Liquido, BaseIR) "
            "VALUES ('000010', '000001', '11144477735', '000002', '000001', 'SERVIÇOS', '2026-03-05', 1000, 110, 50, 0, "
            "840, 100)");
}

int rowOf(const QTableWidget *t, const QString &first)
{
    for (int i = 0; i < t->rowCount(); ++i) {
        if (t->item(i, 0) && t->item(i, 0)->text() == first)
            return i;
    }
    return -1;
}
} // namespace

// The settings window shows every setting with its default, stores what the
// office typed and refuses what would make invalid events; the events dialog
// writes the month with the settings stored.
class TstEventWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setupApplication(*qApp); }
    void settingsWindowStoresWhatIsTyped();
    void settingsWindowRefusesAWrongCategory();
    void checkLooksAtTheSchemaFolder();
    void eventsDialogWritesTheMonth();
    void summaryDialogPrintsAndSavesTheMonth();
};

void TstEventWindows::settingsWindowStoresWhatIsTyped()
{
    TempDatabase t;
    seed(*t.db);
    if (TableNames::columns(*t.db, QStringLiteral("tbFontes")).isEmpty()) // until the paying sources come
        t.db->exec("CREATE TABLE tbFontes (CNPJ VARCHAR(14) PRIMARY KEY, Nome VARCHAR(150))");
    ScriptedPrompter p;
    EventSettingsWindow w(*t.db, p);
    QCOMPARE(w.environmentBox->currentText(), QStringLiteral("Produção restrita (testes)"));
    QCOMPARE(w.sourcesTable->rowCount(), 2);
    QCOMPARE(w.lotacoesTable->rowCount(), 2);
    QCOMPARE(w.rolesTable->rowCount(), int(EventSettings::defaultRoles().size()));
    const int services = rowOf(w.rolesTable, EventSettings::Services);
    QCOMPARE(w.rolesTable->item(services, 3)->text(), QStringLiteral("701"));
    // A withholding has no category to type.
    const int inss = rowOf(w.rolesTable, EventSettings::InssWithheld);
    QVERIFY(!(w.rolesTable->item(inss, 3)->flags() & Qt::ItemIsEditable));

    w.environmentBox->setCurrentIndex(w.environmentBox->findText(QStringLiteral("Produção")));
    w.schemaFolderEdit->setText(schemaFolder());
    const int saude = rowOf(w.sourcesTable, QStringLiteral("44.555.666/0001-99"));
    w.sourcesTable->item(saude, 1)->setText(QStringLiteral("1244"));
    w.sourcesTable->item(saude, 2)->setText(QStringLiteral("FUNDO MUNICIPAL DE SAÚDE"));
    w.lotacoesTable->item(rowOf(w.lotacoesTable, QStringLiteral("000002")), 2)->setText(QStringLiteral("LOT-SAUDE"));
    w.rolesTable->item(services, 1)->setText(QStringLiteral("R7001"));
    w.saveButton->click();
    QCOMPARE(p.texts(), QStringList{QStringLiteral("Configuração gravada.")});

    const EventSettings stored = EventSettingsStore::load(*t.db);
    QCOMPARE(int(stored.environment), int(EventSettings::Environment::Production));
    QCOMPARE(stored.schemaFolder, schemaFolder());
    QCOMPARE(stored.legalNature(QStringLiteral("44555666000199")), QStringLiteral("1244"));
    QCOMPARE(stored.legalNature(QStringLiteral("11222333000181")), EventSettings::DefaultLegalNature);
    QCOMPARE(stored.lotacao(QStringLiteral("000002")), QStringLiteral("LOT-SAUDE"));
    QCOMPARE(stored.lotacao(QStringLiteral("000001")), QStringLiteral("000001"));
    QCOMPARE(stored.role(EventSettings::Services).rubric, QStringLiteral("R7001"));
    QCOMPARE(stored.role(EventSettings::Rent).nature, QStringLiteral("13002"));
    QCOMPARE(stored.sourceNameByCnpj.value(QStringLiteral("44555666000199")), QStringLiteral("FUNDO MUNICIPAL DE SAÚDE"));
    // The summary names the paying source by it.
    const MonthSummary::Summary summary = MonthSummary::load(*t.db, 2026, 3);
    QVERIFY(!summary.lines.isEmpty());
    QCOMPARE(summary.lines.constFirst().source, QStringLiteral("FUNDO MUNICIPAL DE SAÚDE"));

    // Opened again, the window shows what was stored.
    EventSettingsWindow again(*t.db, p);
    QCOMPARE(again.lotacoesTable->item(rowOf(again.lotacoesTable, QStringLiteral("000002")), 2)->text(),
             QStringLiteral("LOT-SAUDE"));
    QCOMPARE(again.environmentBox->currentText(), QStringLiteral("Produção"));
}

void TstEventWindows::settingsWindowRefusesAWrongCategory()
{
    TempDatabase t;
    seed(*t.db);
    ScriptedPrompter p;
    EventSettingsWindow w(*t.db, p);
    w.rolesTable->item(rowOf(w.rolesTable, EventSettings::CargoTransport), 3)->setText(QStringLiteral("71"));
    w.rolesTable->item(rowOf(w.rolesTable, EventSettings::Rent), 5)->setText(QString());
    QVERIFY(!w.save());
    QVERIFY2(p.lastText().contains(QStringLiteral("TRANSPORTES - CARGA: a categoria do trabalhador deve ter 3 dígitos")),
             qPrintable(p.lastText()));
    QVERIFY2(p.lastText().contains(QStringLiteral("ALUGUEL DE IMÓVEIS: a natureza do rendimento deve ter 5 dígitos")),
             qPrintable(p.lastText()));
    QCOMPARE(Query(*t.db, QStringLiteral("SELECT count(*) FROM tbEventos")).scalar().toInt(), 0);
}

// "Conferir" loads the schemas the events will be validated against: a
// folder without them is named before anything is generated.
void TstEventWindows::checkLooksAtTheSchemaFolder()
{
    TempDatabase t;
    seed(*t.db);
    ScriptedPrompter p;
    EventSettingsWindow w(*t.db, p);
    QTemporaryDir empty;
    w.schemaFolderEdit->setText(empty.path());
    w.checkButton->click();
    QVERIFY2(p.lastText().contains(QStringLiteral("evtRemun.xsd")) && p.lastText().contains(empty.path()),
             qPrintable(p.lastText()));
    w.schemaFolderEdit->setText(empty.filePath(QStringLiteral("nenhuma")));
    w.checkButton->click();
    QVERIFY2(p.lastText().contains(QStringLiteral("não foi encontrada")), qPrintable(p.lastText()));
    w.schemaFolderEdit->setText(schemaFolder());
    w.checkButton->click();
    QCOMPARE(p.lastText(), QStringLiteral("A configuração está completa."));
}

void TstEventWindows::eventsDialogWritesTheMonth()
{
    TempDatabase t;
    seed(*t.db);
    EventSettings settings = EventSettings::defaults();
    settings.schemaFolder = schemaFolder();
    EventSettingsStore::save(*t.db, settings);
    TestCertificate cert;
    QVERIFY2(cert.error.isEmpty(), qPrintable(cert.error));
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("eventos-2026-03"));

    ScriptedPrompter p;
    MonthEventsDialog w(*t.db, p);
    w.monthEdit->setDate(QDate(2026, 3, 1));
    w.certificateEdit->setText(cert.pfx());
    w.passwordEdit->setText(QStringLiteral("errada"));
    w.outputEdit->setText(out);
    w.generateButton->click();
    QVERIFY2(p.lastText().contains(QStringLiteral("senha incorreta")), qPrintable(p.lastText()));
    QVERIFY(!QFileInfo::exists(out));

    w.passwordEdit->setText(QString::fromUtf8(cert.password));
    w.generateButton->click();
    QVERIFY2(p.lastText().contains(QStringLiteral("12 S-1010, 1 S-1200, 1 S-1210, 0 R-4010, 0 R-4099")), qPrintable(p.lastText()));
    const QStringList files = QDir(out).entryList({QStringLiteral("S-12*")}, QDir::Files, QDir::Name);
    QCOMPARE(files, (QStringList{QStringLiteral("S-1200-44555666000199-11144477735.xml"),
                                 QStringLiteral("S-1210-44555666000199-11144477735.xml")}));
    // The rubrics registered are remembered: a second month sends none.
    QCOMPARE(EventSettingsStore::registeredRubrics(*t.db).size(), 12);
    for (const QString &name : files) {
        QCOMPARE(xmllintProblems(QDir(out).filePath(name)), QString());
        QCOMPARE(signatureProblems(QDir(out).filePath(name), cert.certPem()), QString());
    }
}

void TstEventWindows::summaryDialogPrintsAndSavesTheMonth()
{
    TempDatabase t;
    seed(*t.db);
    ScriptedPrompter p;
    MonthSummaryDialog w(*t.db, p);
    w.monthEdit->setDate(QDate(2026, 3, 1));
    QStringList dialogs;
    w.runDialog = [&](QDialog &d) {
        dialogs << d.windowTitle();
        return int(QDialog::Rejected);
    };
    w.showButton->click();
    QCOMPARE(dialogs, QStringList{QStringLiteral("Zelvarin - Resumo do mês")});

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("resumo.csv"));
    QVERIFY(w.saveCsv(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.constFirst(), QStringLiteral("cnpj;fonte;item;codigo;secretaria;valor;vencimento"));
    QVERIFY2(lines.contains(QStringLiteral("44555666000199;SAUDE;INSS retido dos contribuintes individuais (11%);;;110.00;20/04/2026")),
             qPrintable(lines.join(u'\n')));
    QCOMPARE(lines.mid(lines.size() - 3),
             (QStringList{QStringLiteral("TOTAL;;;;;360.00;"),
                          QStringLiteral("PRAZO;;Envio dos eventos ao eSocial (S-1200, S-1210);;;;15/04/2026"),
                          QStringLiteral("PRAZO;;Envio dos eventos à EFD-Reinf (R-4010);;;;15/04/2026")}));
    QVERIFY(p.boxes.isEmpty());
}

QTEST_MAIN(TstEventWindows)
#include "tst_eventwindows.moc"
