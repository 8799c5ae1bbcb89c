#include "tfrmcadserv.h"

#include "data/strcon.h"
#include "data/ui/dataentry.h"
#include "dbcombobox.h"
#include "fieldformats.h"
#include "registries/searchlistsetup.h"
#include "searchlists.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

TfrmCadServ::TfrmCadServ(const Database &db, Prompter &prompter, QWidget *parent)
    : RegistryWindow(db, prompter,
                     {.title = QStringLiteral("Dravelta - Cadastro de Serviços e Locações"),
                      .table = QStringLiteral("tbServicos.DB"),
                      .fields = {},
                      .codeField = QStringLiteral("DOC"),
                      .counter = QStringLiteral("Serv"),
                      .searchList = SearchListSetup::services(),
                      .searchCaption = QStringLiteral("&Pesquisar"),
                      .notFoundMessage = QStringLiteral("Não encontrado")},
                     parent)
{
    setObjectName(QStringLiteral("frmCadServ"));

    DBEdit1 = makeEdit("DBEdit1");
    DBEdit2 = makeEdit("DBEdit2");
    DBEdit8 = makeEdit("DBEdit8");
    DBEdit3 = makeEdit("DBEdit3");
    DBEdit11 = makeEdit("DBEdit11");
    DBEdit4 = makeEdit("DBEdit4");
    DBEdit7 = makeEdit("DBEdit7");
    keepCaretAtEnd(DBEdit7); // after "NO SETOR DE "
    DBComboBox1 = new DBComboBox(this);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBComboBox1->addItems({QStringLiteral("ALUGUEL DE IMÓVEIS"), QStringLiteral("SERVIÇOS"),
                           QStringLiteral("TRANSPORTES"), QStringLiteral("VIAGENS")});
    DBComboBox1->setValidator(new UpperCaseValidator(DBComboBox1));
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setTabChangesFocus(true);
    DBMemo1->setFixedHeight(DBMemo1->fontMetrics().lineSpacing() * 4 + 10);
    DBEdit5 = makeEdit("DBEdit5");
    DBEdit9 = makeEdit("DBEdit9");
    DBEdit10 = makeEdit("DBEdit10");
    DBEdit6 = makeEdit("DBEdit6");

    for (QLineEdit *e : {DBEdit1, DBEdit8, DBEdit11, DBEdit7})
        makeUpperCase(e);

    bindField(DBEdit1, QStringLiteral("Programa"),
              QStringLiteral("Programa a qual o serviço ou locação está vinculado"), FieldFormats::text());
    addDisplayOnly(DBEdit2, QStringLiteral("Descrição do programa"));
    bindField(DBEdit8, QStringLiteral("Fornecedor"),
              QStringLiteral("O Código do fornecedore que pestou o serviço que vai ser cadastrado"), FieldFormats::text());
    addDisplayOnly(DBEdit3, QStringLiteral("Nome do fornecedor"));
    bindField(DBEdit11, QStringLiteral("Secretaria"),
              QStringLiteral("o código da secretaria que à quem foi prestado o serviço"), FieldFormats::text());
    addDisplayOnly(DBEdit4, QStringLiteral("Nome da secretaria"));
    bindField(DBEdit7, QStringLiteral("Setor"),
              QStringLiteral("Setor da secretária / orgão para quem foi realizado este serviço/aluguel"),
              FieldFormats::text());
    bindField(DBComboBox1, QStringLiteral("Tipo"),
              QStringLiteral("Selecioneo tipo de serviço/alugel prestado pelo fornecedor"), FieldFormats::text());
    bindField(DBMemo1, QStringLiteral("Historico"), QStringLiteral("Descrição do serviço prestado"));
    bindField(DBEdit5, QStringLiteral("Inss"),
              QStringLiteral("informe o valor precentual a ser cobrado de INSS neste serviço"), FieldFormats::percent());
    bindField(DBEdit9, QStringLiteral("BaseInss"),
              QStringLiteral("Informe o percentual do valor do serviço, sobre o qual incede o INSS"),
              FieldFormats::percent());
    bindField(DBEdit10, QStringLiteral("Iss"),
              QStringLiteral("Informe o percentual de ISS a ser cobrado deste do valor deste serviço"),
              FieldFormats::percent());
    bindField(DBEdit6, QStringLiteral("BaseIR"),
              QStringLiteral("Informe o percentual do valor do serviço, sobre o qual incede o IR"),
              FieldFormats::percent());

    auto label = [this](const QString &text) { return new QLabel(text, this); };
    QGridLayout *info = addSection(QStringLiteral("Informações dos Serviços e locações"));
    for (QLineEdit *code : {DBEdit1, DBEdit8, DBEdit11})
        code->setFixedWidth(70);
    info->addWidget(label(QStringLiteral("Programa:")), 0, 0);
    info->addWidget(DBEdit1, 0, 1);
    info->addWidget(DBEdit2, 0, 2);
    info->addWidget(label(QStringLiteral("Fornecedor:")), 1, 0);
    info->addWidget(DBEdit8, 1, 1);
    info->addWidget(DBEdit3, 1, 2);
    info->addWidget(label(QStringLiteral("Secretaria:")), 2, 0);
    info->addWidget(DBEdit11, 2, 1);
    info->addWidget(DBEdit4, 2, 2);
    info->addWidget(label(QStringLiteral("Efetuado:")), 3, 0);
    info->addWidget(DBEdit7, 3, 1, 1, 2);
    info->addWidget(label(QStringLiteral("Tipo:")), 4, 0);
    info->addWidget(DBComboBox1, 4, 1, 1, 2);
    info->addWidget(label(QStringLiteral("Histórico:")), 5, 0, Qt::AlignTop);
    info->addWidget(DBMemo1, 5, 1, 1, 2);
    info->setColumnStretch(2, 1);

    QGridLayout *taxes = addSection(QStringLiteral("Regras para tributos"));
    taxes->addWidget(label(QStringLiteral("Inss:")), 0, 0);
    taxes->addWidget(DBEdit5, 0, 1);
    taxes->addWidget(label(QStringLiteral("Base INSS:")), 0, 2);
    taxes->addWidget(DBEdit9, 0, 3);
    taxes->addWidget(label(QStringLiteral("Iss:")), 0, 4);
    taxes->addWidget(DBEdit10, 0, 5);
    taxes->addWidget(label(QStringLiteral("Base IR:")), 0, 6);
    taxes->addWidget(DBEdit6, 0, 7);

    QWidget *order[] = {DBEdit1, DBEdit8, DBEdit11, DBEdit7, DBComboBox1, DBMemo1, DBEdit5, DBEdit9, DBEdit10, DBEdit6};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    finishSetup();
}

void TfrmCadServ::newRecordDefaults()
{
    m_table.setValue(QStringLiteral("Setor"), QStringLiteral("NO SETOR DE "));
}

void TfrmCadServ::fieldLeft(QWidget *control)
{
    if (control == DBEdit11) {
        lookUp(DBEdit11, QStringLiteral("Secretaria"), CodeLookup::departments(),
               [this] { return std::make_unique<TfrmPSec>(m_db, m_prompter, this); }, DBEdit1);
    } else if (control == DBEdit8) {
        lookUp(DBEdit8, QStringLiteral("Fornecedor"), CodeLookup::suppliers(),
               [this] { return std::make_unique<TfrmPForn>(m_db, m_prompter, this); }, DBEdit8);
    } else if (control == DBEdit1 || control == DBEdit2 || control == DBEdit3 || control == DBEdit4
               || control == DBEdit7 || control == DBEdit5 || control == DBEdit9 || control == DBEdit10
               || control == DBEdit6) {
        lookUp(DBEdit1, QStringLiteral("Programa"), CodeLookup::classifications(),
               [this] { return std::make_unique<TfrmPProg>(m_db, m_prompter, this); }, DBEdit1);
    }
}

void TfrmCadServ::lookUp(QLineEdit *codeControl, const QString &field, const CodeLookup &lookup,
                         const std::function<std::unique_ptr<SearchList>()> &makeList, QWidget *focusOnCancel)
{
    if (codeControl->text().trimmed().isEmpty() || !editing())
        return;
    const QVariant typed = m_table.value(field);
    if (typed.isNull() || typed.toString().isEmpty())
        return;
    const QString code = StrCon::PadStr(typed.toString(), -6, u'0');
    m_table.setValue(field, code);
    reload(codeControl);
    if (!lookup.exists(m_db, code)) {
        const std::unique_ptr<SearchList> list = makeList();
        if (runList(*list) == QDialog::Accepted) {
            m_table.setValue(field, list->code());
            reload(codeControl);
        } else {
            focusControl(focusOnCancel);
        }
    }
    showNames();
}

void TfrmCadServ::recordShown()
{
    showNames();
}

void TfrmCadServ::showNames()
{
    if (!m_table.isOpen())
        return;
    DBEdit2->setText(CodeLookup::classifications().name(m_db, m_table.text(QStringLiteral("Programa"))));
    DBEdit3->setText(CodeLookup::suppliers().name(m_db, m_table.text(QStringLiteral("Fornecedor"))));
    DBEdit4->setText(CodeLookup::departments().name(m_db, m_table.text(QStringLiteral("Secretaria"))));
}

bool TfrmCadServ::CriticarCadastro()
{
    if (controlText(DBEdit1).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o programa"), DBEdit1);
    if (controlText(DBEdit11).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe a Secretaria"), DBEdit11);
    if (controlText(DBComboBox1).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o tipo"), DBComboBox1);
    if (controlText(DBEdit5).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o prencentual de Inss"), DBEdit5);
    if (controlText(DBEdit9).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe a base do Inss"), DBEdit9);
    if (controlText(DBEdit10).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o percentual de ISS"), DBEdit10);
    if (controlText(DBEdit6).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe a a base do IRFF"), DBEdit6);
    return confirm(DBEdit1);
}
