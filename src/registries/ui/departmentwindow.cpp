#include "departmentwindow.h"

#include "data/ui/dataentry.h"
#include "dbcombobox.h"
#include "fieldformats.h"
#include "registries/recordchecks.h"
#include "registries/searchlistsetup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

DepartmentWindow::DepartmentWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : RegistryWindow(db, prompter,
                     {.title = QStringLiteral("Zelvarin - Cadastro de Secretarias"),
                      .table = QStringLiteral("tbSec.DB"),
                      .fields = {},
                      .codeField = QStringLiteral("COD"),
                      .counter = QStringLiteral("Sec"),
                      .searchList = SearchListSetup::departments()},
                     parent)
{
    setObjectName(QStringLiteral("departmentWindow"));

    codeEdit = makeEdit("codeEdit");
    nameEdit = makeEdit("nameEdit");
    addressEdit = makeEdit("addressEdit");
    districtEdit = makeEdit("districtEdit");
    cityEdit = makeEdit("cityEdit");
    stateBox = new DBComboBox(this);
    stateBox->setObjectName(QStringLiteral("stateBox"));
    cepEdit = makeEdit("cepEdit");
    cnpjEdit = makeEdit("cnpjEdit");
    stateRegistrationEdit = makeEdit("stateRegistrationEdit");
    phoneEdit = makeEdit("phoneEdit");
    faxEdit = makeEdit("faxEdit");
    authoriserTitleEdit = makeEdit("authoriserTitleEdit");
    authoriserEdit = makeEdit("authoriserEdit");
    authoriserCpfEdit = makeEdit("authoriserCpfEdit");

    for (QLineEdit *e : {codeEdit, nameEdit, addressEdit, districtEdit, cityEdit, cnpjEdit, stateRegistrationEdit, authoriserTitleEdit, authoriserEdit})
        makeUpperCase(e);
    stateBox->setValidator(new UpperCaseValidator(stateBox));

    bindCode(codeEdit, QStringLiteral("COD"), QStringLiteral("Código da secretaria"));
    bindField(nameEdit, QStringLiteral("DESCRICAO"), QStringLiteral("Nome da secretaria"), FieldFormats::text());
    bindField(addressEdit, QStringLiteral("ENDERECO"), QStringLiteral("Endereço da secretaria"), FieldFormats::text());
    bindField(districtEdit, QStringLiteral("BAIRRO"), QStringLiteral("Bairro da secretaria"), FieldFormats::text());
    bindField(cityEdit, QStringLiteral("CIDADE"), QStringLiteral("Cidade"), FieldFormats::text());
    bindField(stateBox, QStringLiteral("Estado"), QStringLiteral("UF da secretaria"), FieldFormats::text());
    bindField(cepEdit, QStringLiteral("CEP"), QStringLiteral("CEP da secretaria"),
              FieldFormats::masked(cepEdit, QStringLiteral("99.999-999;0;_")));
    bindField(cnpjEdit, QStringLiteral("CNPJ"), QStringLiteral("Informe o CNPJ da secretaria"),
              FieldFormats::masked(cnpjEdit, QStringLiteral("99.999.999/9999-99;0;_")));
    bindField(stateRegistrationEdit, QStringLiteral("IE"), QStringLiteral("IE da secretaria"), FieldFormats::text());
    bindField(phoneEdit, QStringLiteral("FONE"), QStringLiteral("Telefone da secretaria"),
              FieldFormats::phone(phoneEdit));
    bindField(faxEdit, QStringLiteral("FAX"), QStringLiteral("Fax da secretaria"),
              FieldFormats::phone(faxEdit));
    bindField(authoriserTitleEdit, QStringLiteral("TituloOrd"), QStringLiteral("Título do Ordenador"), FieldFormats::text());
    bindField(authoriserEdit, QStringLiteral("Ordenador"), QStringLiteral("Nome do Ordenador"), FieldFormats::text());
    bindField(authoriserCpfEdit, QStringLiteral("CpfOrdenador"), QStringLiteral("CPF do Ordenador"),
              FieldFormats::masked(authoriserCpfEdit, QStringLiteral("999.999.999-99;0;_")));

    auto label = [this](const QString &text) { return new QLabel(text, this); };
    QGridLayout *info = addSection(QStringLiteral("Informações da secretaria"));
    codeEdit->setFixedWidth(70);
    auto *code = new QHBoxLayout;
    code->setSpacing(2);
    code->addWidget(codeEdit);
    code->addWidget(searchButton);
    info->addWidget(label(QStringLiteral("Cod")), 0, 0);
    info->addLayout(code, 0, 1);
    info->addWidget(label(QStringLiteral("Nome da Secretária")), 0, 2);
    info->addWidget(nameEdit, 0, 3, 1, 3);
    info->addWidget(label(QStringLiteral("Endereço")), 1, 0);
    info->addWidget(addressEdit, 1, 1, 1, 5);
    info->addWidget(label(QStringLiteral("Bairro")), 2, 0);
    info->addWidget(districtEdit, 2, 1);
    info->addWidget(label(QStringLiteral("Cidade")), 2, 2);
    info->addWidget(cityEdit, 2, 3);
    info->addWidget(label(QStringLiteral("UF")), 2, 4);
    info->addWidget(stateBox, 2, 5);
    info->addWidget(label(QStringLiteral("CEP")), 3, 0);
    info->addWidget(cepEdit, 3, 1);
    info->addWidget(label(QStringLiteral("CNPJ")), 3, 2);
    info->addWidget(cnpjEdit, 3, 3);
    info->addWidget(label(QStringLiteral("Insc. Estadual")), 3, 4);
    info->addWidget(stateRegistrationEdit, 3, 5);
    info->addWidget(label(QStringLiteral("Fone")), 4, 0);
    info->addWidget(phoneEdit, 4, 1);
    info->addWidget(label(QStringLiteral("Fax")), 4, 2);
    info->addWidget(faxEdit, 4, 3);
    info->setColumnStretch(1, 1);
    info->setColumnStretch(3, 1);
    info->setColumnStretch(5, 1);

    QGridLayout *authoriser = addSection(QStringLiteral("Dados do Ordenador"));
    authoriser->addWidget(label(QStringLiteral("Título do ordenador")), 0, 0);
    authoriser->addWidget(authoriserTitleEdit, 0, 1, 1, 3);
    authoriser->addWidget(label(QStringLiteral("Nome do Ordenador")), 1, 0);
    authoriser->addWidget(authoriserEdit, 1, 1);
    authoriser->addWidget(label(QStringLiteral("CPF do ordenador")), 1, 2);
    authoriser->addWidget(authoriserCpfEdit, 1, 3);
    authoriser->setColumnStretch(1, 2);
    authoriser->setColumnStretch(3, 1);

    QWidget *order[] = {nameEdit, addressEdit, districtEdit, cityEdit, stateBox, cepEdit, cnpjEdit,
                        stateRegistrationEdit, phoneEdit, faxEdit, authoriserTitleEdit, authoriserEdit, authoriserCpfEdit};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    finishSetup();
}

bool DepartmentWindow::validateRecord()
{
    if (m_table.text(QStringLiteral("DESCRICAO")).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o nome da Secretaria"), nameEdit);
    if (m_table.text(QStringLiteral("TituloOrd")).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o nome do Secretário"), authoriserTitleEdit);
    // Both are printed on receipts and income statements.
    if (const QString problem = RecordChecks::cnpjProblem(QStringLiteral("CNPJ da secretaria"), controlText(cnpjEdit), false);
        !problem.isEmpty())
        return refuse(problem, cnpjEdit);
    if (const QString problem =
            RecordChecks::cpfProblem(QStringLiteral("CPF do ordenador"), controlText(authoriserCpfEdit), false);
        !problem.isEmpty())
        return refuse(problem, authoriserCpfEdit);
    return confirm(nameEdit);
}
