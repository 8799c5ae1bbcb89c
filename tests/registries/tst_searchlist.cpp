#include "data/query.h"
#include "registries/searchlistmodel.h"
#include "registries/ui/searchlists.h"
#include "data/ui/application.h"
#include "support/testsupport.h"
#include "windowtesting.h"

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>

// The lists as a person uses them: typed search through the prompt, OK and
// Cancel by keys, the services list's button letters.
class TstSearchList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setupApplication(*qApp); }
    void init();
    void cleanup() { m_db.reset(); }
    void typedSearch_data();
    void typedSearch();
    void charactersThatOpenNoPrompt_data();
    void charactersThatOpenNoPrompt();
    void enterConfirmsAndEscCancels_data();
    void enterConfirmsAndEscCancels();
    void buttonLettersOfTheServicesList_data();
    void buttonLettersOfTheServicesList();
    void emptyListHandsBackAnEmptyCode();
    void listsShowTheirCaptions_data();
    void listsShowTheirCaptions();
    void namesSortAsABrazilianReads_data();
    void namesSortAsABrazilianReads();
    void nothingFoundIsSaid();

private:
    std::unique_ptr<TempDatabase> m_db;
};

namespace {
// Records the prompt's caption and the text it opened with.
struct PromptRecorder : ScriptedPrompter
{
    QStringList captions;
    QStringList initial;
    bool inputQuery(const QString &caption, const QString &prompt, QString &value) override
    {
        captions << caption;
        initial << value;
        return ScriptedPrompter::inputQuery(caption, prompt, value);
    }
};

QString currentCode(SearchList &list)
{
    return list.listModel().value(list.currentRow(), list.listModel().setup().codeField).toString();
}

std::unique_ptr<SearchList> makeList(const QString &kind, const Database &db, Prompter &p)
{
    if (kind == "forn")
        return std::make_unique<SupplierSearchList>(db, p);
    if (kind == "sec")
        return std::make_unique<DepartmentSearchList>(db, p);
    if (kind == "serv")
        return std::make_unique<ServiceSearchList>(db, p);
    return std::make_unique<ClassificationSearchList>(db, p);
}
} // namespace

void TstSearchList::init()
{
    m_db = std::make_unique<TempDatabase>();
    const Database &db = *m_db->db;
    Query(db, "INSERT INTO tbForn (CODIGO, NOME, CPF, ENDERECO) VALUES "
              "('000001', 'ZECA', '71234567890', 'RUA SILVA JARDIM'), ('000002', 'SILVANA', '52998224725', 'AV B'), "
              "('000003', 'ANA', '12345678909', '7 DE SETEMBRO'), ('000004', 'BRUNO', '98765432100', 'RUA C'), "
              "('000005', 'ÉRICA', NULL, NULL), ('000007', 'JOÃO', NULL, NULL)")
        .exec();
    Query(db, "INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000010', 'SAUDE'), ('000011', 'OBRAS')").exec();
    Query(db, "INSERT INTO tbServicos (Doc, Fornecedor, Secretaria) VALUES ('000001', '000001', '000010'), "
              "('000002', '000003', '000011')")
        .exec();
    Query(db, "INSERT INTO tbControles (COD, DESCRICAO) VALUES ('000012', 'OBRAS'), ('000013', 'CULTURA')").exec();
}

void TstSearchList::typedSearch_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QStringList>("answer"); // empty: the prompt is cancelled
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("code");
    QTest::newRow("s completed to silva: first name in name order")
        << "forn" << Qt::Key_S << QStringList{"silva"} << "Nome/CPF/Endereço do fornecedor" << "000002";
    QTest::newRow("cancelled after 7: searches for 7, by CPF then address")
        << "forn" << Qt::Key_7 << QStringList{} << "Nome/CPF/Endereço do fornecedor" << "000001";
    QTest::newRow("no name or CPF: address") << "forn" << Qt::Key_R << QStringList{"rua c"} << "Nome/CPF/Endereço do fornecedor" << "000004";
    QTest::newRow("nothing matches: row stays") << "forn" << Qt::Key_Q << QStringList{"qq"} << "Nome/CPF/Endereço do fornecedor" << "000003";
    QTest::newRow("departments by name") << "sec" << Qt::Key_O << QStringList{} << "Secretaria/CNPJ/Endereço da secretaria" << "000011";
    QTest::newRow("classifications by description") << "prog" << Qt::Key_C << QStringList{"cul"} << "Código/Descrição do programa" << "000013";
    QTest::newRow("classifications by code") << "prog" << Qt::Key_0 << QStringList{"000012"} << "Código/Descrição do programa" << "000012";
    QTest::newRow("accented name typed in lower case") << "forn" << Qt::Key_J << QStringList{"joão"} << "Nome/CPF/Endereço do fornecedor" << "000007";
    QTest::newRow("services by supplier") << "serv" << Qt::Key_Z << QStringList{} << "Nome/Apelido/Endereço do serviço" << "000001";
}

void TstSearchList::namesSortAsABrazilianReads_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("suppliers") << "forn" << "NOME"
                               << QStringList{"ÁLVARO", "ANA", "BRUNO", "ÉRICA", "JOÃO", "SILVANA", "ZECA"};
    QTest::newRow("departments") << "sec" << "DESCRICAO" << QStringList{"ÁGUA", "educação", "OBRAS", "SAUDE"};
}

void TstSearchList::namesSortAsABrazilianReads()
{
    QFETCH(QString, list);
    QFETCH(QString, field);
    QFETCH(QStringList, order);
    Query(*m_db->db, "INSERT INTO tbSec (COD, DESCRICAO) VALUES ('000020', 'ÁGUA'), ('000021', 'educação')").exec();
    Query(*m_db->db, "INSERT INTO tbForn (CODIGO, NOME) VALUES ('000006', 'ÁLVARO')").exec();
    ScriptedPrompter p;
    auto l = makeList(list, *m_db->db, p);
    QVERIFY(showActive(*l));
    QStringList shown;
    for (int r = 0; r < l->listModel().rowCount(); ++r)
        shown << l->listModel().value(r, field).toString();
    QCOMPARE(shown, order);
}

void TstSearchList::nothingFoundIsSaid()
{
    PromptRecorder p;
    p.inputs = {"xyz"};
    SupplierSearchList l(*m_db->db, p);
    QVERIFY(showActive(l));
    QTest::keyClick(l.listGrid, Qt::Key_X);
    QCOMPARE(p.texts(), QStringList{"Não encontrado"});
    QCOMPARE(l.currentRow(), 0);
    QVERIFY(l.isVisible());
}

void TstSearchList::typedSearch()
{
    QFETCH(QString, list);
    QFETCH(Qt::Key, key);
    QFETCH(QStringList, answer);
    QFETCH(QString, prompt);
    QFETCH(QString, code);
    PromptRecorder p;
    p.inputs = answer;
    auto l = makeList(list, *m_db->db, p);
    QVERIFY(showActive(*l));
    QTest::keyClick(l->listGrid, key);
    QCOMPARE(p.captions, QStringList{"Informe os dados"});
    QCOMPARE(p.prompts, QStringList{prompt});
    QCOMPARE(p.initial, QStringList{QString(QChar(key)).toLower()}); // the box opens with the typed character
    QCOMPARE(currentCode(*l), code);
    QVERIFY(l->isVisible());
}

void TstSearchList::charactersThatOpenNoPrompt_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("space") << " ";
    QTest::newRow("accented letter") << "é";
    QTest::newRow("punctuation") << "-";
}

void TstSearchList::charactersThatOpenNoPrompt()
{
    QFETCH(QString, text);
    PromptRecorder p;
    SupplierSearchList l(*m_db->db, p);
    QVERIFY(showActive(l));
    QTest::sendKeyEvent(QTest::Click, l.listGrid, Qt::Key_unknown, text, Qt::NoModifier);
    QVERIFY(p.prompts.isEmpty());
    QCOMPARE(l.currentRow(), 0);
}

void TstSearchList::enterConfirmsAndEscCancels_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("code");
    QTest::newRow("ENTER hands back the highlighted row") << Qt::Key_Return << true << "000004";
    QTest::newRow("ESC hands back nothing") << Qt::Key_Escape << false << "";
}

void TstSearchList::enterConfirmsAndEscCancels()
{
    QFETCH(Qt::Key, key);
    QFETCH(bool, accepted);
    QFETCH(QString, code);
    ScriptedPrompter p;
    SupplierSearchList l(*m_db->db, p);
    QVERIFY(showActive(l));
    QTest::keyClick(l.listGrid, Qt::Key_Down); // ANA, then BRUNO
    QTest::keyClick(l.listGrid, key);
    QVERIFY(!l.isVisible());
    QCOMPARE(l.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(l.code(), code);
    // after OK the query stays open for the caller; after Cancel it is closed
    QCOMPARE(l.listModel().isOpen(), accepted);
}

void TstSearchList::buttonLettersOfTheServicesList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("result"); // -1: still open, the prompt shown
    QTest::newRow("services: o is OK") << "serv" << Qt::Key_O << int(QDialog::Accepted);
    QTest::newRow("services: c is Cancel") << "serv" << Qt::Key_C << int(QDialog::Rejected);
    QTest::newRow("suppliers: o searches") << "forn" << Qt::Key_O << -1;
    QTest::newRow("departments: c searches") << "sec" << Qt::Key_C << -1;
}

void TstSearchList::buttonLettersOfTheServicesList()
{
    QFETCH(QString, list);
    QFETCH(Qt::Key, key);
    QFETCH(int, result);
    ScriptedPrompter p;
    auto l = makeList(list, *m_db->db, p);
    QVERIFY(showActive(*l));
    QTest::keyClick(l->listGrid, key);
    if (result < 0) {
        QCOMPARE(p.prompts.size(), 1);
        QVERIFY(l->isVisible());
    } else {
        QVERIFY(p.prompts.isEmpty());
        QVERIFY(!l->isVisible());
        QCOMPARE(l->result(), result);
    }
}

void TstSearchList::emptyListHandsBackAnEmptyCode()
{
    m_db->db->exec("DELETE FROM tbControles");
    ScriptedPrompter p;
    ClassificationSearchList l(*m_db->db, p);
    QCOMPARE(l.listModel().rowCount(), 0);
    l.confirmChoice();
    QCOMPARE(l.result(), int(QDialog::Accepted));
    QCOMPARE(l.code(), QString());
}

void TstSearchList::listsShowTheirCaptions_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("suppliers") << "forn" << "Zelvarin - Listagem de Fornecedores" << "OK" << QStringList{"NOME", "CPF", "ENDERECO", "FONE"};
    QTest::newRow("departments") << "sec" << "Zelvarin - Listagem de Secretarias" << "OK" << QStringList{"DESCRICAO", "CNPJ", "ENDERECO", "CIDADE", "CEP"};
    QTest::newRow("services") << "serv" << "Zelvarin - Listagem de Serviços cadastrados" << "&OK" << QStringList{"OBJETO", "FORNECEDOR", "SECRETARIA"};
    QTest::newRow("classifications") << "prog" << "Zelvarin - Listagem de Programas" << "OK" << QStringList{"Cod", "Descricao"};
}

void TstSearchList::listsShowTheirCaptions()
{
    QFETCH(QString, list);
    QFETCH(QString, title);
    QFETCH(QString, ok);
    QFETCH(QStringList, columns);
    ScriptedPrompter p;
    auto l = makeList(list, *m_db->db, p);
    QCOMPARE(l->windowTitle(), title);
    QCOMPARE(l->okButton->text(), ok);
    QVERIFY(l->okButton->isDefault());
    QCOMPARE(l->okButton->focusPolicy(), Qt::NoFocus);
    QStringList shown;
    for (int i = 0; i < l->listModel().columnCount(); ++i)
        shown << l->listModel().headerData(i, Qt::Horizontal).toString();
    QCOMPARE(shown, columns);
    QStringList panels;
    for (QLabel *panel : l->statusLine->findChildren<QLabel *>())
        panels << panel->text();
    QCOMPARE(panels, (QStringList{"Digite a informação desejada para pesquisar", "ENTER - CONFIRMAR", "ESC - CANCELAR"}));
}

QTEST_MAIN(TstSearchList)
#include "tst_searchlist.moc"
