#include "supplierwindow.h"

#include "registries/supplierstore.h"

#include "data/prompter.h"
#include "data/strcon.h"
#include "data/ui/dataentry.h"
#include "dbcombobox.h"
#include "fieldformats.h"
#include "registries/cpf.h"
#include "registries/recordchecks.h"
#include "registries/searchlistsetup.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

SupplierWindow::SupplierWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : RegistryWindow(db, prompter,
                     {.title = QStringLiteral("Zelvarin - Cadastro de Fornecedores"),
                      .table = QStringLiteral("tbForn.DB"),
                      .fields = {},
                      .codeField = QStringLiteral("CODIGO"),
                      .counter = QStringLiteral("Forn"),
                      .searchList = SearchListSetup::suppliers()},
                     parent)
{
    setObjectName(QStringLiteral("supplierWindow"));

    codeEdit = makeEdit("codeEdit");
    nameEdit = makeEdit("nameEdit");
    cpfEdit = makeEdit("cpfEdit");
    rgEdit = makeEdit("rgEdit");
    registeredEdit = makeEdit("registeredEdit");
    addressEdit = makeEdit("addressEdit");
    districtEdit = makeEdit("districtEdit");
    cityEdit = makeEdit("cityEdit");
    stateBox = new DBComboBox(this);
    stateBox->setObjectName(QStringLiteral("stateBox"));
    cepEdit = makeEdit("cepEdit");
    pisEdit = makeEdit("pisEdit");
    birthEdit = makeEdit("birthEdit");
    dependantsEdit = makeEdit("dependantsEdit");
    phoneEdit = makeEdit("phoneEdit");
    mobileEdit = makeEdit("mobileEdit");
    notesEdit = makeEdit("notesEdit");

    for (QLineEdit *e : {codeEdit, nameEdit, rgEdit, addressEdit, districtEdit, cityEdit, dependantsEdit, notesEdit})
        makeUpperCase(e);
    stateBox->setValidator(new UpperCaseValidator(stateBox));

    bindCode(codeEdit, QStringLiteral("CODIGO"), QStringLiteral("Código do fornecedor"));
    bindField(nameEdit, QStringLiteral("NOME"), QStringLiteral("Nome do fornecedor"), FieldFormats::text());
    bindField(cpfEdit, QStringLiteral("CPF"), QStringLiteral("CPF do fornecedor"),
              FieldFormats::masked(cpfEdit, QStringLiteral("999.999.999-99;0;_")));
    bindField(rgEdit, QStringLiteral("RG"), QStringLiteral("RG do fornecedor"), FieldFormats::text());
    bindField(registeredEdit, QStringLiteral("Data"), QStringLiteral("Data de cadastro do fornecedor"),
              FieldFormats::date(registeredEdit));
    bindField(addressEdit, QStringLiteral("ENDERECO"), QStringLiteral("Endereço do fornecedor"), FieldFormats::text());
    bindField(districtEdit, QStringLiteral("BAIRRO"), QStringLiteral("Bairro do fornecedor"), FieldFormats::text());
    bindField(cityEdit, QStringLiteral("CIDADE"), QStringLiteral("Cidade do fornecedor"), FieldFormats::text());
    bindField(stateBox, QStringLiteral("ESTADO"), QStringLiteral("UF do fornecedor"), FieldFormats::text());
    bindField(cepEdit, QStringLiteral("CEP"), QStringLiteral("CEP do fornecedor"),
              FieldFormats::masked(cepEdit, QStringLiteral("99.999-999;0;_")));
    bindField(pisEdit, QStringLiteral("PIS"), QStringLiteral("NIS/PIS/PASEP do fornecedor"),
              FieldFormats::masked(pisEdit, QStringLiteral("9.999.999.999-9;1;_")));
    bindField(birthEdit, QStringLiteral("Nascimento"),
              QStringLiteral("Data de nascimento do fornecedor (eSocial, quando ele não tem S-2300)"),
              FieldFormats::date(birthEdit));
    bindField(dependantsEdit, QStringLiteral("DEP"), QStringLiteral("Informe o número de dependentes do Fornecedor"),
              FieldFormats::text());
    bindField(phoneEdit, QStringLiteral("FONE"), QStringLiteral("Telefone do Fornecedor"),
              FieldFormats::phone(phoneEdit));
    bindField(mobileEdit, QStringLiteral("CEL"), QStringLiteral("Celular do Fornecedor"),
              FieldFormats::masked(mobileEdit, QStringLiteral("(99) 99999-9999;0;_")));
    bindField(notesEdit, QStringLiteral("OBS"), QStringLiteral("Observações referentes ao Fornecedor"),
              FieldFormats::text());

    auto label = [this](const QString &text) { return new QLabel(text, this); };
    QGridLayout *info = addSection(QStringLiteral("Informações dos Fornecedores"));
    codeEdit->setFixedWidth(70);
    auto *code = new QHBoxLayout;
    code->setSpacing(2);
    code->addWidget(codeEdit);
    code->addWidget(searchButton);
    info->addWidget(label(QStringLiteral("Cod")), 0, 0);
    info->addLayout(code, 0, 1);
    info->addWidget(label(QStringLiteral("Nome")), 0, 2);
    info->addWidget(nameEdit, 0, 3, 1, 3);
    info->addWidget(label(QStringLiteral("CPF")), 1, 0);
    info->addWidget(cpfEdit, 1, 1);
    info->addWidget(label(QStringLiteral("RG")), 1, 2);
    info->addWidget(rgEdit, 1, 3);
    info->addWidget(label(QStringLiteral("Cadastro")), 1, 4);
    info->addWidget(registeredEdit, 1, 5);
    info->addWidget(label(QStringLiteral("Endereço")), 2, 0);
    info->addWidget(addressEdit, 2, 1, 1, 5);
    info->addWidget(label(QStringLiteral("Bairro")), 3, 0);
    info->addWidget(districtEdit, 3, 1);
    info->addWidget(label(QStringLiteral("Cidade")), 3, 2);
    info->addWidget(cityEdit, 3, 3);
    info->addWidget(label(QStringLiteral("UF")), 3, 4);
    info->addWidget(stateBox, 3, 5);
    info->addWidget(label(QStringLiteral("CEP")), 4, 0);
    info->addWidget(cepEdit, 4, 1);
    info->addWidget(label(QStringLiteral("NIS/PIS/PASEP")), 4, 2);
    info->addWidget(pisEdit, 4, 3);
    info->addWidget(label(QStringLiteral("Dependentes")), 4, 4);
    info->addWidget(dependantsEdit, 4, 5);
    info->addWidget(label(QStringLiteral("Nascimento")), 5, 0);
    info->addWidget(birthEdit, 5, 1);
    info->setColumnStretch(1, 1);
    info->setColumnStretch(3, 1);
    info->setColumnStretch(5, 1);

    QGridLayout *contact = addSection(QStringLiteral("Infor para Contato"));
    contact->addWidget(label(QStringLiteral("Fone")), 0, 0);
    contact->addWidget(phoneEdit, 0, 1);
    contact->addWidget(label(QStringLiteral("Celular")), 0, 2);
    contact->addWidget(mobileEdit, 0, 3);
    contact->addWidget(label(QStringLiteral("Obs")), 1, 0);
    contact->addWidget(notesEdit, 1, 1, 1, 3);
    contact->setColumnStretch(1, 1);
    contact->setColumnStretch(3, 1);

    QWidget *order[] = {nameEdit, cpfEdit, rgEdit, registeredEdit, addressEdit, districtEdit, cityEdit, stateBox,
                        cepEdit, pisEdit, birthEdit, dependantsEdit, phoneEdit, mobileEdit, notesEdit};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    finishSetup();
}

bool SupplierWindow::CPF(const QString &text)
{
    return Cpf::isValid(text);
}

bool SupplierWindow::validateRecord()
{
    if (m_table.text(QStringLiteral("NOME")).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o nome do Fornecedor"), nameEdit);
    if (StrCon::KeepChars(controlText(cpfEdit), StrCon::Digits).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o CPF do Fornecedor"), cpfEdit);
    if (m_table.text(QStringLiteral("RG")).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o RG do Fornecedor"), rgEdit);
    bool whole = false;
    const int dependants = dependantsEdit->text().toInt(&whole);
    if (!whole)
        return refuse(QStringLiteral("Informe o número de dependentes do fornecedor"), dependantsEdit);
    if (dependants < 0)
        return refuse(QStringLiteral("O número de dependentes não pode ser menor que zero!"), dependantsEdit);
    // The CPF field may never have been left (a click into it, the number typed, F10).
    if (const QString problem = RecordChecks::cpfProblem(QStringLiteral("CPF do fornecedor"), controlText(cpfEdit), true);
        !problem.isEmpty())
        return refuse(problem, cpfEdit);
    // Allowed (an old duplicate, a second registration on purpose), but the
    // month's taxes and the income statement sum both.
    const auto others = SupplierStore::withSameCpf(m_db, controlText(cpfEdit), m_table.text(QStringLiteral("CODIGO")));
    if (!others.isEmpty()) {
        QStringList names;
        for (const auto &o : others)
            names << QStringLiteral("%1 (%2)").arg(o.code, o.name.trimmed());
        m_prompter.message(QStringLiteral("Este CPF já está cadastrado no fornecedor %1. Os pagamentos a ambos são somados "
                                          "no mês (INSS e IRRF) e no comprovante de rendimentos.")
                               .arg(names.join(QStringLiteral(", "))),
                           QStringLiteral("!"));
    }
    return confirm(nameEdit);
}

void SupplierWindow::fieldLeft(QWidget *control)
{
    if (control == cpfEdit)
        checkCpf();
}

void SupplierWindow::checkCpf()
{
    // An empty CPF is left to the validation.
    const QString cpf = m_table.text(QStringLiteral("CPF"));
    if (cpf.isEmpty() || CPF(cpf))
        return;
    m_prompter.message(RecordChecks::cpfProblem(QStringLiteral("CPF do fornecedor"), controlText(cpfEdit), true),
                       QStringLiteral("!"));
    focusControl(cpfEdit);
}
