#include "servicewindow.h"

#include "registries/receiptkind.h"
#include "registries/fieldtext.h"
#include "registries/recordchecks.h"
#include "registries/servicerules.h"

#include "data/access.h"
#include "data/database.h"
#include "data/strcon.h"
#include "data/ui/dataentry.h"
#include "dbcombobox.h"
#include "fieldformats.h"
#include "registries/searchlistmodel.h"
#include "registries/searchlistsetup.h"
#include "searchlists.h"

#include <QGridLayout>

#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

ServiceWindow::ServiceWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : RegistryWindow(db, prompter,
                     {.title = QStringLiteral("Zelvarin - Cadastro de Serviços e Locações"),
                      .table = QStringLiteral("tbServicos"),
                      .fields = {},
                      .codeField = QStringLiteral("DOC"),
                      .counter = QStringLiteral("Serv"),
                      .searchList = SearchListSetup::services(),
                      .searchCaption = QStringLiteral("&Pesquisar"),
                      .notFoundMessage = QStringLiteral("Não encontrado")},
                     parent)
{
    setObjectName(QStringLiteral("serviceWindow"));

    using F = FormField;
    const QList<QGridLayout *> sections = buildForm(
        {{QStringLiteral("Informações dos Serviços e locações"), {{2, 1}}}, {QStringLiteral("Regras para tributos"), {}}},
        {F::edit("classificationEdit", "Programa", "Programa ao qual o serviço ou a locação está vinculado")
             .at(0, 0, 1, "Programa:").upper().fixedWidth(70).requiredAs("Informe o programa"),
         F::displayOnly("classificationNameEdit", "Descrição do programa").at(0, 0, 2),
         F::edit("supplierEdit", "Fornecedor", "O código do fornecedor que prestou o serviço que vai ser cadastrado")
             .at(0, 1, 1, "Fornecedor:").upper().fixedWidth(70).requiredAs("Informe o fornecedor"),
         F::displayOnly("supplierNameEdit", "Nome do fornecedor").at(0, 1, 2),
         F::edit("departmentEdit", "Secretaria", "O código da secretaria a quem foi prestado o serviço")
             .at(0, 2, 1, "Secretaria:").upper().fixedWidth(70).requiredAs("Informe a Secretaria"),
         F::displayOnly("departmentNameEdit", "Nome da secretaria").at(0, 2, 2),
         F::edit("sectorEdit", "Setor", "Setor da secretaria ou órgão para o qual foi feito este serviço ou aluguel")
             .at(0, 3, 1, "Efetuado:", 2).upper(),
         F::choice("typeBox", "Tipo", "Selecione o tipo de serviço/aluguel prestado pelo fornecedor",
                   {ReceiptKind::AluguelDeImoveis, ReceiptKind::Servicos, ReceiptKind::Transportes, ReceiptKind::Viagens})
             .at(0, 4, 1, "Tipo:", 2)
             .requiredAs("Informe o tipo"),
         F::memo("descriptionMemo", "Historico", "Descrição do serviço prestado").at(0, 5, 1, "Histórico:", 2),
         F::edit("inssRateEdit", "Inss", "Informe o valor percentual a ser cobrado de INSS neste serviço")
             .at(1, 0, 1, "Inss:").as(F::Format::Percent).requiredAs("Informe o percentual de INSS"),
         F::edit("inssBaseEdit", "BaseInss", "Informe o percentual do valor do serviço sobre o qual incide o INSS")
             .at(1, 0, 3, "Base INSS:").as(F::Format::Percent).requiredAs("Informe a base do INSS"),
         F::edit("issRateEdit", "Iss", "Informe o percentual de ISS a ser cobrado do valor deste serviço")
             .at(1, 0, 5, "Iss:").as(F::Format::Percent).requiredAs("Informe o percentual de ISS"),
         F::edit("irBaseEdit", "BaseIR", "Informe o percentual do valor do serviço sobre o qual incide o IR")
             .at(1, 0, 7, "Base IR:").as(F::Format::Percent).requiredAs("Informe a base do IR")});
    classificationEdit = control<QLineEdit>("classificationEdit");
    classificationNameEdit = control<QLineEdit>("classificationNameEdit");
    supplierEdit = control<QLineEdit>("supplierEdit");
    supplierNameEdit = control<QLineEdit>("supplierNameEdit");
    departmentEdit = control<QLineEdit>("departmentEdit");
    departmentNameEdit = control<QLineEdit>("departmentNameEdit");
    sectorEdit = control<QLineEdit>("sectorEdit");
    typeBox = control<DBComboBox>("typeBox");
    descriptionMemo = control<QPlainTextEdit>("descriptionMemo");
    inssRateEdit = control<QLineEdit>("inssRateEdit");
    inssBaseEdit = control<QLineEdit>("inssBaseEdit");
    issRateEdit = control<QLineEdit>("issRateEdit");
    irBaseEdit = control<QLineEdit>("irBaseEdit");
    keepCaretAtEnd(sectorEdit); // after "NO SETOR DE "
    auto *transportNote = new QLabel(QStringLiteral("Transportes: base do INSS 20 %; base do IR 10 % na carga, "
                                                    "60 % no transporte de passageiros."),
                                     this);
    transportNote->setObjectName(QStringLiteral("transportNote"));
    sections[1]->addWidget(transportNote, 1, 0, 1, 8);

    finishSetup();
    // Percentages are an administrator's: an operator's new service takes
    // its kind's (the store refuses any other).
    if (!Access::allows(m_db.user().role, Access::Action::ChangeTaxPercentages)) {
        for (QLineEdit *edit : {inssRateEdit, inssBaseEdit, issRateEdit, irBaseEdit})
            keepReadOnly(edit);
        transportNote->setText(transportNote->text()
                               + QStringLiteral(" Somente um administrador altera os percentuais; um serviço novo "
                                                "recebe os do seu tipo."));
    }
}

void ServiceWindow::newRecordDefaults()
{
    m_table.setValue(QStringLiteral("Setor"), QStringLiteral("NO SETOR DE "));
}

void ServiceWindow::kindsPercentages()
{
    const Access::ServicePercentages p = Access::newServicePercentages(m_table.text(QStringLiteral("Tipo")));
    const struct
    {
        const char *field;
        double value;
        QLineEdit *edit;
    } percentages[] = {{"Inss", p.inss, inssRateEdit}, {"BaseInss", p.baseInss, inssBaseEdit},
                       {"Iss", p.iss, issRateEdit}, {"BaseIR", p.baseIr, irBaseEdit}};
    for (const auto &f : percentages) {
        m_table.setValue(QLatin1String(f.field), f.value);
        reload(f.edit);
    }
}

void ServiceWindow::fieldLeft(QWidget *control)
{
    if (control == typeBox && mode() == Mode::Inserting
        && !Access::allows(m_db.user().role, Access::Action::ChangeTaxPercentages)) {
        kindsPercentages();
        return;
    }
    // A new transport service starts from the law's bases (cargo).
    if (control == typeBox && mode() == Mode::Inserting && m_table.text(QStringLiteral("Tipo")) == ReceiptKind::Transportes) {
        const struct
        {
            const char *field;
            double value;
            QLineEdit *edit;
        } bases[] = {{"BaseInss", ServiceRules::TransportInssBase, inssBaseEdit},
                     {"BaseIR", ServiceRules::TransportIrBase, irBaseEdit}};
        for (const auto &b : bases) {
            if (m_table.value(QLatin1String(b.field)).isNull()) {
                m_table.setValue(QLatin1String(b.field), b.value);
                reload(b.edit);
            }
        }
    }
    if (control == departmentEdit) {
        lookUp(departmentEdit, QStringLiteral("Secretaria"), CodeLookup::departments(),
               [this] { return std::make_unique<DepartmentSearchList>(m_db, m_prompter, this); }, classificationEdit);
    } else if (control == supplierEdit) {
        lookUp(supplierEdit, QStringLiteral("Fornecedor"), CodeLookup::suppliers(),
               [this] { return std::make_unique<SupplierSearchList>(m_db, m_prompter, this); }, supplierEdit);
    } else if (control == classificationEdit || control == classificationNameEdit || control == supplierNameEdit || control == departmentNameEdit
               || control == sectorEdit || control == inssRateEdit || control == inssBaseEdit || control == issRateEdit
               || control == irBaseEdit) {
        lookUp(classificationEdit, QStringLiteral("Programa"), CodeLookup::classifications(),
               [this] { return std::make_unique<ClassificationSearchList>(m_db, m_prompter, this); }, classificationEdit);
    }
}

void ServiceWindow::lookUp(QLineEdit *codeControl, const QString &field, const CodeLookup &lookup,
                         const std::function<std::unique_ptr<SearchList>()> &makeList, QWidget *focusOnCancel)
{
    if (codeControl->text().trimmed().isEmpty() || !editing())
        return;
    const QVariant typed = m_table.value(field);
    if (typed.isNull() || typed.toString().isEmpty())
        return;
    // A name typed where the code goes opens the list on it ("joao": JOÃO).
    const bool name = std::any_of(typed.toString().cbegin(), typed.toString().cend(), [](QChar c) { return c.isLetter(); });
    const QString code = name ? typed.toString() : StrCon::padded(typed.toString(), -6, u'0');
    if (!name) {
        m_table.setValue(field, code);
        reload(codeControl);
    }
    if (name || !lookup.exists(m_db, code)) {
        const std::unique_ptr<SearchList> list = makeList();
        if (name) {
            if (const int row = list->listModel().find(code); row >= 0)
                list->setCurrentRow(row);
        }
        if (runList(*list) == QDialog::Accepted) {
            m_table.setValue(field, list->code());
            reload(codeControl);
        } else {
            focusControl(focusOnCancel);
        }
    }
    showNames();
}

void ServiceWindow::recordShown()
{
    showNames();
}

void ServiceWindow::showNames()
{
    if (!m_table.isOpen())
        return;
    classificationNameEdit->setText(CodeLookup::classifications().name(m_db, m_table.text(QStringLiteral("Programa"))));
    supplierNameEdit->setText(CodeLookup::suppliers().name(m_db, m_table.text(QStringLiteral("Fornecedor"))));
    departmentNameEdit->setText(CodeLookup::departments().name(m_db, m_table.text(QStringLiteral("Secretaria"))));
}

bool ServiceWindow::validateRecord()
{
    if (mode() == Mode::Inserting && !Access::allows(m_db.user().role, Access::Action::ChangeTaxPercentages))
        kindsPercentages();
    // A service without a supplier is listed nowhere: the lists join it.
    if (!requiredFieldsFilled())
        return false;
    const struct
    {
        QLineEdit *edit;
        const char *what;
    } percentages[] = {{inssRateEdit, "INSS"}, {inssBaseEdit, "base do INSS"}, {issRateEdit, "ISS"}, {irBaseEdit, "base do IR"}};
    for (const auto &p : percentages) {
        double value = 0;
        if (FieldText::parseNumber(controlText(p.edit).remove(u'%'), &value) && !RecordChecks::isPercentage(value))
            return refuse(QStringLiteral("O percentual de %1 deve estar entre 0 e 100").arg(QLatin1String(p.what)), p.edit);
    }
    if (double iss = 0; FieldText::parseNumber(controlText(issRateEdit).remove(u'%'), &iss))
        if (const QString problem = RecordChecks::issRateProblem(iss); !problem.isEmpty())
            return refuse(problem, issRateEdit);
    return confirm(classificationEdit);
}
