#include "tfrmcadforn.h"

#include "data/prompter.h"
#include "data/strcon.h"
#include "data/ui/dataentry.h"
#include "dbcombobox.h"
#include "fieldformats.h"
#include "registries/cpf.h"
#include "registries/searchlistsetup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TfrmCadForn::TfrmCadForn(const Database &db, Prompter &prompter, QWidget *parent)
    : RegistryWindow(db, prompter,
                     {.title = QStringLiteral("Dravelta - Cadastro de Fornecedores"),
                      .table = QStringLiteral("tbForn.DB"),
                      .fields = {},
                      .codeField = QStringLiteral("CODIGO"),
                      .counter = QStringLiteral("Forn"),
                      .searchList = SearchListSetup::suppliers()},
                     parent)
{
    setObjectName(QStringLiteral("frmCadForn"));

    DBEdit1 = makeEdit("DBEdit1");
    DBEdit2 = makeEdit("DBEdit2");
    DBEdit8 = makeEdit("DBEdit8");
    DBEdit11 = makeEdit("DBEdit11");
    DBEdit13 = makeEdit("DBEdit13");
    DBEdit3 = makeEdit("DBEdit3");
    DBEdit4 = makeEdit("DBEdit4");
    DBEdit5 = makeEdit("DBEdit5");
    DBComboBox1 = new DBComboBox(this);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBEdit7 = makeEdit("DBEdit7");
    DBEdit14 = makeEdit("DBEdit14");
    DBEdit6 = makeEdit("DBEdit6");
    DBEdit9 = makeEdit("DBEdit9");
    DBEdit10 = makeEdit("DBEdit10");
    DBEdit12 = makeEdit("DBEdit12");

    for (QLineEdit *e : {DBEdit1, DBEdit2, DBEdit11, DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBEdit12})
        makeUpperCase(e);
    DBComboBox1->setValidator(new UpperCaseValidator(DBComboBox1));

    bindCode(DBEdit1, QStringLiteral("CODIGO"), QStringLiteral("Código do fornecedor"));
    bindField(DBEdit2, QStringLiteral("NOME"), QStringLiteral("Nome do fornecedor"), FieldFormats::text());
    bindField(DBEdit8, QStringLiteral("CPF"), QStringLiteral("CPF do fornecedor"),
              FieldFormats::masked(DBEdit8, QStringLiteral("999.999.999-99;0;_")));
    bindField(DBEdit11, QStringLiteral("RG"), QStringLiteral("RG do fornecedor"), FieldFormats::text());
    bindField(DBEdit13, QStringLiteral("Data"), QStringLiteral("Data de cadastro do fornecedor"),
              FieldFormats::date(DBEdit13));
    bindField(DBEdit3, QStringLiteral("ENDERECO"), QStringLiteral("Endereço do fornecedor"), FieldFormats::text());
    bindField(DBEdit4, QStringLiteral("BAIRRO"), QStringLiteral("Bairro do fornecedor"), FieldFormats::text());
    bindField(DBEdit5, QStringLiteral("CIDADE"), QStringLiteral("Cidade do fornecedor"), FieldFormats::text());
    bindField(DBComboBox1, QStringLiteral("ESTADO"), QStringLiteral("UF do fornecedor"), FieldFormats::text());
    bindField(DBEdit7, QStringLiteral("CEP"), QStringLiteral("CEP do fornecedor"),
              FieldFormats::masked(DBEdit7, QStringLiteral("99.999-999;0;_")));
    bindField(DBEdit14, QStringLiteral("PIS"), QStringLiteral("NIS/PIS/PASEP do fornecedor"),
              FieldFormats::masked(DBEdit14, QStringLiteral("9.999.999.999-9;1;_")));
    bindField(DBEdit6, QStringLiteral("DEP"), QStringLiteral("Informe o número de dependentes do Fornecedor"),
              FieldFormats::text());
    bindField(DBEdit9, QStringLiteral("FONE"), QStringLiteral("Telefone do Fornecedor"),
              FieldFormats::phone(DBEdit9));
    bindField(DBEdit10, QStringLiteral("CEL"), QStringLiteral("Celular do Fornecedor"),
              FieldFormats::masked(DBEdit10, QStringLiteral("(99) 99999-9999;0;_")));
    bindField(DBEdit12, QStringLiteral("OBS"), QStringLiteral("Observações referentes ao Fornecedor"),
              FieldFormats::text());

    auto label = [this](const QString &text) { return new QLabel(text, this); };
    QGridLayout *info = addSection(QStringLiteral("Informações dos Fornecedores"));
    DBEdit1->setFixedWidth(70);
    auto *code = new QHBoxLayout;
    code->setSpacing(2);
    code->addWidget(DBEdit1);
    code->addWidget(btPesquisa);
    info->addWidget(label(QStringLiteral("Cod")), 0, 0);
    info->addLayout(code, 0, 1);
    info->addWidget(label(QStringLiteral("Nome")), 0, 2);
    info->addWidget(DBEdit2, 0, 3, 1, 3);
    info->addWidget(label(QStringLiteral("CPF")), 1, 0);
    info->addWidget(DBEdit8, 1, 1);
    info->addWidget(label(QStringLiteral("RG")), 1, 2);
    info->addWidget(DBEdit11, 1, 3);
    info->addWidget(label(QStringLiteral("Cadastro")), 1, 4);
    info->addWidget(DBEdit13, 1, 5);
    info->addWidget(label(QStringLiteral("Endereço")), 2, 0);
    info->addWidget(DBEdit3, 2, 1, 1, 5);
    info->addWidget(label(QStringLiteral("Bairro")), 3, 0);
    info->addWidget(DBEdit4, 3, 1);
    info->addWidget(label(QStringLiteral("Cidade")), 3, 2);
    info->addWidget(DBEdit5, 3, 3);
    info->addWidget(label(QStringLiteral("UF")), 3, 4);
    info->addWidget(DBComboBox1, 3, 5);
    info->addWidget(label(QStringLiteral("CEP")), 4, 0);
    info->addWidget(DBEdit7, 4, 1);
    info->addWidget(label(QStringLiteral("NIS/PIS/PASEP")), 4, 2);
    info->addWidget(DBEdit14, 4, 3);
    info->addWidget(label(QStringLiteral("Dependentes")), 4, 4);
    info->addWidget(DBEdit6, 4, 5);
    info->setColumnStretch(1, 1);
    info->setColumnStretch(3, 1);
    info->setColumnStretch(5, 1);

    QGridLayout *contact = addSection(QStringLiteral("Infor para Contato"));
    contact->addWidget(label(QStringLiteral("Fone")), 0, 0);
    contact->addWidget(DBEdit9, 0, 1);
    contact->addWidget(label(QStringLiteral("Celular")), 0, 2);
    contact->addWidget(DBEdit10, 0, 3);
    contact->addWidget(label(QStringLiteral("Obs")), 1, 0);
    contact->addWidget(DBEdit12, 1, 1, 1, 3);
    contact->setColumnStretch(1, 1);
    contact->setColumnStretch(3, 1);

    QWidget *order[] = {DBEdit2, DBEdit8, DBEdit11, DBEdit13, DBEdit3, DBEdit4, DBEdit5, DBComboBox1,
                        DBEdit7, DBEdit14, DBEdit6, DBEdit9, DBEdit10, DBEdit12};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    finishSetup();
}

bool TfrmCadForn::CPF(const QString &text)
{
    return Cpf::isValid(text);
}

bool TfrmCadForn::CriticarCadastro()
{
    if (m_table.text(QStringLiteral("NOME")).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o nome do Fornecedor"), DBEdit2);
    if (StrCon::KeepChars(controlText(DBEdit8), StrCon::Digits).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o CPF do Fornecedor"), DBEdit8);
    if (m_table.text(QStringLiteral("RG")).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o RG do Fornecedor"), DBEdit11);
    bool whole = false;
    const int dependants = DBEdit6->text().toInt(&whole);
    if (!whole)
        return refuse(QStringLiteral("Informe o número de dependentes do fornecedor"), DBEdit6);
    if (dependants < 0)
        return refuse(QStringLiteral("O número de dependentes não pode ser menor que zero!"), DBEdit6);
    return confirm(DBEdit2);
}

void TfrmCadForn::fieldLeft(QWidget *control)
{
    if (control == DBEdit8)
        DBEdit8Exit();
}

void TfrmCadForn::DBEdit8Exit()
{
    // An empty CPF is left to the validation.
    const QString cpf = m_table.text(QStringLiteral("CPF"));
    if (cpf.isEmpty() || CPF(cpf))
        return;
    m_prompter.Mensagem(QStringLiteral("O CPF Informado não é válido!"), QStringLiteral("!"));
    focusControl(DBEdit8);
}
