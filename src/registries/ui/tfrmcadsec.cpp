#include "tfrmcadsec.h"

#include "data/ui/dataentry.h"
#include "dbcombobox.h"
#include "fieldformats.h"
#include "registries/searchlistsetup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TfrmCadSec::TfrmCadSec(const Database &db, Prompter &prompter, QWidget *parent)
    : RegistryWindow(db, prompter,
                     {.title = QStringLiteral("Dravelta - Cadastro de Secretarias"),
                      .table = QStringLiteral("tbSec.DB"),
                      .fields = {},
                      .codeField = QStringLiteral("COD"),
                      .counter = QStringLiteral("Sec"),
                      .searchList = SearchListSetup::departments()},
                     parent)
{
    setObjectName(QStringLiteral("frmCadSec"));

    DBEdit1 = makeEdit("DBEdit1");
    DBEdit2 = makeEdit("DBEdit2");
    DBEdit3 = makeEdit("DBEdit3");
    DBEdit4 = makeEdit("DBEdit4");
    DBEdit5 = makeEdit("DBEdit5");
    DBComboBox1 = new DBComboBox(this);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBEdit7 = makeEdit("DBEdit7");
    DBEdit6 = makeEdit("DBEdit6");
    DBEdit13 = makeEdit("DBEdit13");
    DBEdit9 = makeEdit("DBEdit9");
    DBEdit10 = makeEdit("DBEdit10");
    DBEdit11 = makeEdit("DBEdit11");
    DBEdit12 = makeEdit("DBEdit12");
    DBEdit8 = makeEdit("DBEdit8");

    for (QLineEdit *e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBEdit13, DBEdit11, DBEdit12})
        makeUpperCase(e);
    DBComboBox1->setValidator(new UpperCaseValidator(DBComboBox1));

    bindCode(DBEdit1, QStringLiteral("COD"), QStringLiteral("Código da secretaria"));
    bindField(DBEdit2, QStringLiteral("DESCRICAO"), QStringLiteral("Nome da secretaria"), FieldFormats::text());
    bindField(DBEdit3, QStringLiteral("ENDERECO"), QStringLiteral("Endereço da secretaria"), FieldFormats::text());
    bindField(DBEdit4, QStringLiteral("BAIRRO"), QStringLiteral("Bairro da secretaria"), FieldFormats::text());
    bindField(DBEdit5, QStringLiteral("CIDADE"), QStringLiteral("Cidade"), FieldFormats::text());
    bindField(DBComboBox1, QStringLiteral("Estado"), QStringLiteral("UF da secretaria"), FieldFormats::text());
    bindField(DBEdit7, QStringLiteral("CEP"), QStringLiteral("CEP da secretaria"),
              FieldFormats::masked(DBEdit7, QStringLiteral("99.999-999;0;_")));
    bindField(DBEdit6, QStringLiteral("CNPJ"), QStringLiteral("Informe o CNPJda secretaria"),
              FieldFormats::masked(DBEdit6, QStringLiteral("99.999.999/9999-99;0;_")));
    bindField(DBEdit13, QStringLiteral("IE"), QStringLiteral("IE da secretaria"), FieldFormats::text());
    bindField(DBEdit9, QStringLiteral("FONE"), QStringLiteral("Telefone da secretaria"),
              FieldFormats::phone(DBEdit9));
    bindField(DBEdit10, QStringLiteral("FAX"), QStringLiteral("Fax da secretaria"),
              FieldFormats::phone(DBEdit10));
    bindField(DBEdit11, QStringLiteral("TituloOrd"), QStringLiteral("Título do Ordenaor"), FieldFormats::text());
    bindField(DBEdit12, QStringLiteral("Ordenador"), QStringLiteral("Nome do Ordenador"), FieldFormats::text());
    bindField(DBEdit8, QStringLiteral("CpfOrdenador"), QStringLiteral("CPF do Ordenador"),
              FieldFormats::masked(DBEdit8, QStringLiteral("999.999.999-99;0;_")));

    auto label = [this](const QString &text) { return new QLabel(text, this); };
    QGridLayout *info = addSection(QStringLiteral("Informações da secretaria"));
    DBEdit1->setFixedWidth(70);
    auto *code = new QHBoxLayout;
    code->setSpacing(2);
    code->addWidget(DBEdit1);
    code->addWidget(btPesquisa);
    info->addWidget(label(QStringLiteral("Cod")), 0, 0);
    info->addLayout(code, 0, 1);
    info->addWidget(label(QStringLiteral("Nome da Secretária")), 0, 2);
    info->addWidget(DBEdit2, 0, 3, 1, 3);
    info->addWidget(label(QStringLiteral("Endereço")), 1, 0);
    info->addWidget(DBEdit3, 1, 1, 1, 5);
    info->addWidget(label(QStringLiteral("Bairro")), 2, 0);
    info->addWidget(DBEdit4, 2, 1);
    info->addWidget(label(QStringLiteral("Cidade")), 2, 2);
    info->addWidget(DBEdit5, 2, 3);
    info->addWidget(label(QStringLiteral("UF")), 2, 4);
    info->addWidget(DBComboBox1, 2, 5);
    info->addWidget(label(QStringLiteral("CEP")), 3, 0);
    info->addWidget(DBEdit7, 3, 1);
    info->addWidget(label(QStringLiteral("CNPJ")), 3, 2);
    info->addWidget(DBEdit6, 3, 3);
    info->addWidget(label(QStringLiteral("Insc. Estadual")), 3, 4);
    info->addWidget(DBEdit13, 3, 5);
    info->addWidget(label(QStringLiteral("Fone")), 4, 0);
    info->addWidget(DBEdit9, 4, 1);
    info->addWidget(label(QStringLiteral("Fax")), 4, 2);
    info->addWidget(DBEdit10, 4, 3);
    info->setColumnStretch(1, 1);
    info->setColumnStretch(3, 1);
    info->setColumnStretch(5, 1);

    QGridLayout *authoriser = addSection(QStringLiteral("Dados do Ordenador"));
    authoriser->addWidget(label(QStringLiteral("Título do ordenador")), 0, 0);
    authoriser->addWidget(DBEdit11, 0, 1, 1, 3);
    authoriser->addWidget(label(QStringLiteral("Nome do Ordenador")), 1, 0);
    authoriser->addWidget(DBEdit12, 1, 1);
    authoriser->addWidget(label(QStringLiteral("CPF do ordenador")), 1, 2);
    authoriser->addWidget(DBEdit8, 1, 3);
    authoriser->setColumnStretch(1, 2);
    authoriser->setColumnStretch(3, 1);

    QWidget *order[] = {DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBComboBox1, DBEdit7, DBEdit6,
                        DBEdit13, DBEdit9, DBEdit10, DBEdit11, DBEdit12, DBEdit8};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    finishSetup();
}

bool TfrmCadSec::CriticarCadastro()
{
    if (m_table.text(QStringLiteral("DESCRICAO")).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o nome da Secretaria"), DBEdit2);
    if (m_table.text(QStringLiteral("TituloOrd")).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o nome do Secretário"), DBEdit11);
    return confirm(DBEdit2);
}
