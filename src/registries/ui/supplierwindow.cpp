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
                      .table = QStringLiteral("tbForn"),
                      .fields = {},
                      .codeField = QStringLiteral("CODIGO"),
                      .counter = QStringLiteral("Forn"),
                      .searchList = SearchListSetup::suppliers()},
                     parent)
{
    setObjectName(QStringLiteral("supplierWindow"));

    using F = FormField;
    const QString cpfMask = QStringLiteral("999.999.999-99;0;_");
    buildForm({{QStringLiteral("Informações dos Fornecedores"), {{1, 1}, {3, 1}, {5, 1}}},
               {QStringLiteral("Informações para contato"), {{1, 1}, {3, 1}}}},
              {F::code("codeEdit", "CODIGO", "Código do fornecedor").at(0, 0, 1, "Cod").upper().fixedWidth(70),
               F::edit("nameEdit", "NOME", "Nome do fornecedor").at(0, 0, 3, "Nome", 3).upper().requiredAs("Informe o nome do Fornecedor"),
               F::edit("cpfEdit", "CPF", "CPF do fornecedor").at(0, 1, 1, "CPF").masked(cpfMask).requiredAs("Informe o CPF do Fornecedor"),
               F::edit("rgEdit", "RG", "RG do fornecedor").at(0, 1, 3, "RG").upper().requiredAs("Informe o RG do Fornecedor"),
               F::edit("registeredEdit", "Data", "Data de cadastro do fornecedor").at(0, 1, 5, "Cadastro").as(F::Format::Date),
               F::edit("addressEdit", "ENDERECO", "Endereço do fornecedor").at(0, 2, 1, "Endereço", 5).upper(),
               F::edit("districtEdit", "BAIRRO", "Bairro do fornecedor").at(0, 3, 1, "Bairro").upper(),
               F::edit("cityEdit", "CIDADE", "Cidade do fornecedor").at(0, 3, 3, "Cidade").upper(),
               F::choice("stateBox", "ESTADO", "UF do fornecedor").at(0, 3, 5, "UF"),
               F::edit("cepEdit", "CEP", "CEP do fornecedor").at(0, 4, 1, "CEP").masked("99.999-999;0;_"),
               F::edit("pisEdit", "PIS", "NIS/PIS/PASEP do fornecedor").at(0, 4, 3, "NIS/PIS/PASEP").masked("9.999.999.999-9;1;_"),
               F::edit("birthEdit", "Nascimento", "Data de nascimento do fornecedor (eSocial, quando ele não tem S-2300)")
                   .at(0, 5, 1, "Nascimento").as(F::Format::Date),
               F::edit("cboEdit", "Cbo", "Ocupação do fornecedor (CBO) no S-1200; em branco: a do tipo de recibo")
                   .at(0, 5, 3, "CBO").masked("9999-99;0;_"),
               F::edit("dependantsEdit", "DEP", "Informe o número de dependentes do Fornecedor").at(0, 4, 5, "Dependentes").upper(),
               F::edit("phoneEdit", "FONE", "Telefone do Fornecedor").at(1, 0, 1, "Fone").as(F::Format::Phone),
               F::edit("mobileEdit", "CEL", "Celular do Fornecedor").at(1, 0, 3, "Celular").masked("(99) 99999-9999;0;_"),
               F::edit("notesEdit", "OBS", "Observações referentes ao Fornecedor").at(1, 1, 1, "Obs", 3).upper()});
    codeEdit = control<QLineEdit>("codeEdit");
    nameEdit = control<QLineEdit>("nameEdit");
    cpfEdit = control<QLineEdit>("cpfEdit");
    rgEdit = control<QLineEdit>("rgEdit");
    registeredEdit = control<QLineEdit>("registeredEdit");
    addressEdit = control<QLineEdit>("addressEdit");
    districtEdit = control<QLineEdit>("districtEdit");
    cityEdit = control<QLineEdit>("cityEdit");
    stateBox = control<DBComboBox>("stateBox");
    cepEdit = control<QLineEdit>("cepEdit");
    pisEdit = control<QLineEdit>("pisEdit");
    birthEdit = control<QLineEdit>("birthEdit");
    cboEdit = control<QLineEdit>("cboEdit");
    dependantsEdit = control<QLineEdit>("dependantsEdit");
    phoneEdit = control<QLineEdit>("phoneEdit");
    mobileEdit = control<QLineEdit>("mobileEdit");
    notesEdit = control<QLineEdit>("notesEdit");

    finishSetup();
}

bool SupplierWindow::CPF(const QString &text)
{
    return Cpf::isValid(text);
}

bool SupplierWindow::validateRecord()
{
    if (!requiredFieldsFilled())
        return false;
    const RecordChecks::Dependants dependants = RecordChecks::dependants(dependantsEdit->text());
    if (dependants == RecordChecks::Dependants::NotWhole)
        return refuse(QStringLiteral("Informe o número de dependentes do fornecedor"), dependantsEdit);
    if (dependants == RecordChecks::Dependants::Negative)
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
                               .arg(names.join(QStringLiteral(", "))));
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
    m_prompter.message(RecordChecks::cpfProblem(QStringLiteral("CPF do fornecedor"), controlText(cpfEdit), true));
    focusControl(cpfEdit);
}
