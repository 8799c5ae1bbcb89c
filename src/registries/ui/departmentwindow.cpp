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
                      .table = QStringLiteral("tbSec"),
                      .fields = {},
                      .codeField = QStringLiteral("COD"),
                      .counter = QStringLiteral("Sec"),
                      .searchList = SearchListSetup::departments()},
                     parent)
{
    setObjectName(QStringLiteral("departmentWindow"));

    using F = FormField;
    buildForm({{QStringLiteral("Informações da secretaria"), {{1, 1}, {3, 1}, {5, 1}}},
               {QStringLiteral("Dados do Ordenador"), {{1, 2}, {3, 1}}}},
              {F::code("codeEdit", "COD", "Código da secretaria").at(0, 0, 1, "Cod").upper().fixedWidth(70),
               F::edit("nameEdit", "DESCRICAO", "Nome da secretaria")
                   .at(0, 0, 3, "Nome da secretaria", 3)
                   .upper()
                   .requiredAs("Informe o nome da Secretaria"),
               F::edit("addressEdit", "ENDERECO", "Endereço da secretaria").at(0, 1, 1, "Endereço", 5).upper(),
               F::edit("districtEdit", "BAIRRO", "Bairro da secretaria").at(0, 2, 1, "Bairro").upper(),
               F::edit("cityEdit", "CIDADE", "Cidade").at(0, 2, 3, "Cidade").upper(),
               F::choice("stateBox", "Estado", "UF da secretaria").at(0, 2, 5, "UF"),
               F::edit("cepEdit", "CEP", "CEP da secretaria").at(0, 3, 1, "CEP").masked("99.999-999;0;_"),
               F::edit("cnpjEdit", "CNPJ", "Informe o CNPJ da secretaria").at(0, 3, 3, "CNPJ").upper().masked("99.999.999/9999-99;0;_"),
               F::edit("stateRegistrationEdit", "IE", "IE da secretaria").at(0, 3, 5, "Insc. Estadual").upper(),
               F::edit("phoneEdit", "FONE", "Telefone da secretaria").at(0, 4, 1, "Fone").as(F::Format::Phone),
               F::edit("faxEdit", "FAX", "Fax da secretaria").at(0, 4, 3, "Fax").as(F::Format::Phone),
               F::edit("authoriserTitleEdit", "TituloOrd", "Título do Ordenador")
                   .at(1, 0, 1, "Título do ordenador", 3)
                   .upper()
                   .requiredAs("Informe o nome do Secretário"),
               F::edit("authoriserEdit", "Ordenador", "Nome do Ordenador").at(1, 1, 1, "Nome do Ordenador").upper(),
               F::edit("authoriserCpfEdit", "CpfOrdenador", "CPF do Ordenador").at(1, 1, 3, "CPF do ordenador")
                   .masked("999.999.999-99;0;_")});
    codeEdit = control<QLineEdit>("codeEdit");
    nameEdit = control<QLineEdit>("nameEdit");
    addressEdit = control<QLineEdit>("addressEdit");
    districtEdit = control<QLineEdit>("districtEdit");
    cityEdit = control<QLineEdit>("cityEdit");
    stateBox = control<DBComboBox>("stateBox");
    cepEdit = control<QLineEdit>("cepEdit");
    cnpjEdit = control<QLineEdit>("cnpjEdit");
    stateRegistrationEdit = control<QLineEdit>("stateRegistrationEdit");
    phoneEdit = control<QLineEdit>("phoneEdit");
    faxEdit = control<QLineEdit>("faxEdit");
    authoriserTitleEdit = control<QLineEdit>("authoriserTitleEdit");
    authoriserEdit = control<QLineEdit>("authoriserEdit");
    authoriserCpfEdit = control<QLineEdit>("authoriserCpfEdit");

    finishSetup();
}

bool DepartmentWindow::validateRecord()
{
    if (!requiredFieldsFilled())
        return false;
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
