#include "servicewindow.h"

#include "registries/receiptkind.h"
#include "registries/fieldtext.h"
#include "registries/servicerules.h"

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
                      .table = QStringLiteral("tbServicos.DB"),
                      .fields = {},
                      .codeField = QStringLiteral("DOC"),
                      .counter = QStringLiteral("Serv"),
                      .searchList = SearchListSetup::services(),
                      .searchCaption = QStringLiteral("&Pesquisar"),
                      .notFoundMessage = QStringLiteral("Não encontrado")},
                     parent)
{
    setObjectName(QStringLiteral("serviceWindow"));

    classificationEdit = makeEdit("classificationEdit");
    classificationNameEdit = makeEdit("classificationNameEdit");
    supplierEdit = makeEdit("supplierEdit");
    supplierNameEdit = makeEdit("supplierNameEdit");
    departmentEdit = makeEdit("departmentEdit");
    departmentNameEdit = makeEdit("departmentNameEdit");
    sectorEdit = makeEdit("sectorEdit");
    keepCaretAtEnd(sectorEdit); // after "NO SETOR DE "
    typeBox = new DBComboBox(this);
    typeBox->setObjectName(QStringLiteral("typeBox"));
    typeBox->addItems({QStringLiteral("ALUGUEL DE IMÓVEIS"), QStringLiteral("SERVIÇOS"),
                           QStringLiteral("TRANSPORTES"), QStringLiteral("VIAGENS")});
    typeBox->setValidator(new UpperCaseValidator(typeBox));
    descriptionMemo = new QPlainTextEdit(this);
    descriptionMemo->setObjectName(QStringLiteral("descriptionMemo"));
    descriptionMemo->setTabChangesFocus(true);
    descriptionMemo->setFixedHeight(descriptionMemo->fontMetrics().lineSpacing() * 4 + 10);
    inssRateEdit = makeEdit("inssRateEdit");
    inssBaseEdit = makeEdit("inssBaseEdit");
    issRateEdit = makeEdit("issRateEdit");
    irBaseEdit = makeEdit("irBaseEdit");

    for (QLineEdit *e : {classificationEdit, supplierEdit, departmentEdit, sectorEdit})
        makeUpperCase(e);

    bindField(classificationEdit, QStringLiteral("Programa"),
              QStringLiteral("Programa a qual o serviço ou locação está vinculado"), FieldFormats::text());
    addDisplayOnly(classificationNameEdit, QStringLiteral("Descrição do programa"));
    bindField(supplierEdit, QStringLiteral("Fornecedor"),
              QStringLiteral("O código do fornecedor que prestou o serviço que vai ser cadastrado"), FieldFormats::text());
    addDisplayOnly(supplierNameEdit, QStringLiteral("Nome do fornecedor"));
    bindField(departmentEdit, QStringLiteral("Secretaria"),
              QStringLiteral("O código da secretaria a quem foi prestado o serviço"), FieldFormats::text());
    addDisplayOnly(departmentNameEdit, QStringLiteral("Nome da secretaria"));
    bindField(sectorEdit, QStringLiteral("Setor"),
              QStringLiteral("Setor da secretária / orgão para quem foi realizado este serviço/aluguel"),
              FieldFormats::text());
    bindField(typeBox, QStringLiteral("Tipo"),
              QStringLiteral("Selecione o tipo de serviço/aluguel prestado pelo fornecedor"), FieldFormats::text());
    bindField(descriptionMemo, QStringLiteral("Historico"), QStringLiteral("Descrição do serviço prestado"));
    bindField(inssRateEdit, QStringLiteral("Inss"),
              QStringLiteral("Informe o valor percentual a ser cobrado de INSS neste serviço"), FieldFormats::percent());
    bindField(inssBaseEdit, QStringLiteral("BaseInss"),
              QStringLiteral("Informe o percentual do valor do serviço sobre o qual incide o INSS"),
              FieldFormats::percent());
    bindField(issRateEdit, QStringLiteral("Iss"),
              QStringLiteral("Informe o percentual de ISS a ser cobrado do valor deste serviço"),
              FieldFormats::percent());
    bindField(irBaseEdit, QStringLiteral("BaseIR"),
              QStringLiteral("Informe o percentual do valor do serviço sobre o qual incide o IR"),
              FieldFormats::percent());

    auto label = [this](const QString &text) { return new QLabel(text, this); };
    QGridLayout *info = addSection(QStringLiteral("Informações dos Serviços e locações"));
    for (QLineEdit *code : {classificationEdit, supplierEdit, departmentEdit})
        code->setFixedWidth(70);
    info->addWidget(label(QStringLiteral("Programa:")), 0, 0);
    info->addWidget(classificationEdit, 0, 1);
    info->addWidget(classificationNameEdit, 0, 2);
    info->addWidget(label(QStringLiteral("Fornecedor:")), 1, 0);
    info->addWidget(supplierEdit, 1, 1);
    info->addWidget(supplierNameEdit, 1, 2);
    info->addWidget(label(QStringLiteral("Secretaria:")), 2, 0);
    info->addWidget(departmentEdit, 2, 1);
    info->addWidget(departmentNameEdit, 2, 2);
    info->addWidget(label(QStringLiteral("Efetuado:")), 3, 0);
    info->addWidget(sectorEdit, 3, 1, 1, 2);
    info->addWidget(label(QStringLiteral("Tipo:")), 4, 0);
    info->addWidget(typeBox, 4, 1, 1, 2);
    info->addWidget(label(QStringLiteral("Histórico:")), 5, 0, Qt::AlignTop);
    info->addWidget(descriptionMemo, 5, 1, 1, 2);
    info->setColumnStretch(2, 1);

    QGridLayout *taxes = addSection(QStringLiteral("Regras para tributos"));
    taxes->addWidget(label(QStringLiteral("Inss:")), 0, 0);
    taxes->addWidget(inssRateEdit, 0, 1);
    taxes->addWidget(label(QStringLiteral("Base INSS:")), 0, 2);
    taxes->addWidget(inssBaseEdit, 0, 3);
    taxes->addWidget(label(QStringLiteral("Iss:")), 0, 4);
    taxes->addWidget(issRateEdit, 0, 5);
    taxes->addWidget(label(QStringLiteral("Base IR:")), 0, 6);
    taxes->addWidget(irBaseEdit, 0, 7);
    auto *transportNote = label(QStringLiteral("Transportes: base do INSS 20 %; base do IR 10 % na carga, "
                                               "60 % no transporte de passageiros."));
    transportNote->setObjectName(QStringLiteral("transportNote"));
    taxes->addWidget(transportNote, 1, 0, 1, 8);

    QWidget *order[] = {classificationEdit, supplierEdit, departmentEdit, sectorEdit, typeBox, descriptionMemo, inssRateEdit, inssBaseEdit, issRateEdit, irBaseEdit};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    finishSetup();
}

void ServiceWindow::newRecordDefaults()
{
    m_table.setValue(QStringLiteral("Setor"), QStringLiteral("NO SETOR DE "));
}

void ServiceWindow::fieldLeft(QWidget *control)
{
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
    const QString code = name ? typed.toString() : StrCon::PadStr(typed.toString(), -6, u'0');
    if (!name) {
        m_table.setValue(field, code);
        reload(codeControl);
    }
    if (name || !lookup.exists(m_db, code)) {
        const std::unique_ptr<SearchList> list = makeList();
        if (name) {
            if (const int row = list->qrPadrao().find(code); row >= 0)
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
    if (controlText(classificationEdit).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o programa"), classificationEdit);
    // A service without a supplier is listed nowhere: the lists join it.
    if (controlText(supplierEdit).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o fornecedor"), supplierEdit);
    if (controlText(departmentEdit).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe a Secretaria"), departmentEdit);
    if (controlText(typeBox).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o tipo"), typeBox);
    if (controlText(inssRateEdit).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o percentual de INSS"), inssRateEdit);
    if (controlText(inssBaseEdit).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe a base do INSS"), inssBaseEdit);
    if (controlText(issRateEdit).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o percentual de ISS"), issRateEdit);
    if (controlText(irBaseEdit).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe a base do IR"), irBaseEdit);
    const struct
    {
        QLineEdit *edit;
        const char *what;
    } percentages[] = {{inssRateEdit, "INSS"}, {inssBaseEdit, "base do INSS"}, {issRateEdit, "ISS"}, {irBaseEdit, "base do IR"}};
    for (const auto &p : percentages) {
        double value = 0;
        if (FieldText::parseNumber(controlText(p.edit).remove(u'%'), &value) && !ServiceRules::isPercentage(value))
            return refuse(QStringLiteral("O percentual de %1 deve estar entre 0 e 100").arg(QLatin1String(p.what)), p.edit);
    }
    return confirm(classificationEdit);
}
