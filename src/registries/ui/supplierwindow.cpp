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

#include "data/dberror.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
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
               {QStringLiteral("Informações para contato"), {{1, 1}, {3, 1}}},
               {QStringLiteral("Pensão alimentícia judicial"), {{1, 1}, {3, 1}, {5, 1}}}},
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
               F::edit("notesEdit", "OBS", "Observações referentes ao Fornecedor").at(1, 1, 1, "Obs", 3).upper(),
               F::edit("alimonyAmountEdit", "PensaoValor",
                       "Pensão alimentícia judicial: valor descontado de cada pagamento (deduzido da base do IRRF)")
                   .at(2, 0, 1, "Valor").as(F::Format::Money),
               F::edit("alimonyPercentEdit", "PensaoPerc",
                       "Pensão alimentícia judicial: percentual do valor bruto de cada pagamento, quando não há valor fixo")
                   .at(2, 0, 3, "Percentual").as(F::Format::Percent),
               F::edit("alimonyCpfEdit", "PensaoCpf", "CPF de quem recebe a pensão alimentícia (eSocial, S-1210)")
                   .at(2, 0, 5, "CPF do alimentando").masked(cpfMask)});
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
    alimonyAmountEdit = control<QLineEdit>("alimonyAmountEdit");
    alimonyPercentEdit = control<QLineEdit>("alimonyPercentEdit");
    alimonyCpfEdit = control<QLineEdit>("alimonyCpfEdit");

    otherSourcesButton = addBarButton("otherSourcesButton", QStringLiteral("&Outras fontes no mês"),
                                      QStyle::SP_FileDialogDetailedView);
    otherSourcesButton->setToolTip(QStringLiteral("O que outras fontes pagaram a este fornecedor no mês e "
                                                  "retiveram de INSS: o teto do INSS é um só"));
    connect(otherSourcesButton, &QToolButton::clicked, this, [this] { editOtherSources(); });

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
    if (const QString problem = RecordChecks::alimonyProblem(m_table.number(QStringLiteral("PensaoValor")),
                                                             m_table.number(QStringLiteral("PensaoPerc")),
                                                             controlText(alimonyCpfEdit));
        !problem.isEmpty())
        return refuse(problem, alimonyAmountEdit);
    // Allowed (an old duplicate, a second registration on purpose), but the
    // month's taxes and the income statement sum both.
    const auto others = SupplierStore::withSameCpf(m_db, controlText(cpfEdit), m_table.text(QStringLiteral("CODIGO")));
    if (!others.isEmpty())
        m_prompter.message(SupplierStore::sameCpfWarning(others, dependantsEdit->text()));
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

// The other payers of the supplier shown, in a month typed as MM/AAAA: one
// row each (CNPJ or CPF, remuneration, INSS withheld, category), stored
// together when confirmed.
void SupplierWindow::editOtherSources()
{
    const QString supplier = m_table.text(QStringLiteral("CODIGO"));
    if (supplier.isEmpty())
        return;
    QString typedMonth = QDate::currentDate().toString(QStringLiteral("MM/yyyy"));
    if (!m_prompter.inputQuery(QStringLiteral("Outras fontes no mês"), QStringLiteral("Mês (MM/AAAA):"), typedMonth))
        return;
    const QDate month = QDate::fromString(QStringLiteral("01/") + typedMonth.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!month.isValid()) {
        m_prompter.message(QStringLiteral("Informe o mês como MM/AAAA"));
        return;
    }
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("otherSourcesDialog"));
    dialog.setWindowTitle(QStringLiteral("Outras fontes no mês %1 - %2").arg(typedMonth.trimmed(), nameEdit->text()));
    auto *grid = new QTableWidget(0, 4, &dialog);
    grid->setObjectName(QStringLiteral("otherSourcesGrid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("CNPJ ou CPF"), QStringLiteral("Remuneração"),
                                     QStringLiteral("INSS retido"), QStringLiteral("Categoria")});
    grid->horizontalHeader()->setStretchLastSection(true);
    auto addRow = [grid](const SupplierStore::OtherSource &s) {
        const int row = grid->rowCount();
        const bool empty = s.inscription.isEmpty();
        grid->insertRow(row);
        grid->setItem(row, 0, new QTableWidgetItem(s.inscription));
        grid->setItem(row, 1, new QTableWidgetItem(empty ? QString() : MoneyFormat::plain(s.remuneration)));
        grid->setItem(row, 2, new QTableWidgetItem(empty ? QString() : MoneyFormat::plain(s.inss)));
        grid->setItem(row, 3, new QTableWidgetItem(s.category));
    };
    try {
        for (const SupplierStore::OtherSource &s : SupplierStore::otherSources(m_db, supplier, month))
            addRow(s);
    } catch (const DbError &error) {
        m_prompter.message(error.message());
        return;
    }
    for (int i = grid->rowCount(); i < 5; ++i)
        addRow({});
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("O teto do INSS é um só para todas as fontes: informe o que cada outra "
                                                "fonte pagou no mês e o INSS que ela reteve. Linhas sem CNPJ/CPF são "
                                                "ignoradas."),
                                 &dialog));
    layout->addWidget(grid);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        QList<SupplierStore::OtherSource> sources;
        for (int row = 0; row < grid->rowCount(); ++row) {
            const auto text = [&](int column) {
                return grid->item(row, column) ? grid->item(row, column)->text().trimmed() : QString();
            };
            if (text(0).isEmpty())
                continue;
            SupplierStore::OtherSource s;
            s.inscription = digitsOnly(text(0));
            if (!Money::parse(text(1), &s.remuneration)
                || !Money::parse(text(2).isEmpty() ? QStringLiteral("0") : text(2), &s.inss)) {
                m_prompter.message(QStringLiteral("Outras fontes: valor inválido na linha %1").arg(row + 1));
                return;
            }
            if (!text(3).isEmpty())
                s.category = text(3);
            sources << s;
        }
        try {
            SupplierStore::setOtherSources(m_db, supplier, month, sources);
        } catch (const DbError &error) {
            m_prompter.message(error.message());
            return;
        }
        dialog.accept();
    });
    dialog.exec();
}
