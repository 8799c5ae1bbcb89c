#include "eventsettingswindow.h"

#include "events/eventsettingsstore.h"
#include "events/monthexport.h"

#include "data/dberror.h"
#include "data/digits.h"
#include "data/prompter.h"
#include "reports/incomestatement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QTableWidgetItem *fixed(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QTableWidget *table(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

QString cell(const QTableWidget *t, int row, int column)
{
    const QTableWidgetItem *item = t->item(row, column);
    return item ? item->text().trimmed() : QString();
}
} // namespace

EventSettingsWindow::EventSettingsWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_db(db), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("Zelvarin - eSocial e EFD-Reinf"));
    setObjectName(QStringLiteral("EventSettingsWindow"));
    resize(900, 720);

    environmentBox = new QComboBox(this);
    environmentBox->setObjectName(QStringLiteral("environmentBox"));
    environmentBox->addItem(QStringLiteral("Produção restrita (testes)"), int(EventSettings::Environment::RestrictedProduction));
    environmentBox->addItem(QStringLiteral("Produção"), int(EventSettings::Environment::Production));
    schemaFolderEdit = new QLineEdit(this);
    schemaFolderEdit->setObjectName(QStringLiteral("schemaFolderEdit"));
    schemaFolderButton = new QPushButton(QStringLiteral("…"), this);
    schemaFolderButton->setObjectName(QStringLiteral("schemaFolderButton"));
    connect(schemaFolderButton, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Pasta dos esquemas (XSD)"),
                                                                 schemaFolderEdit->text());
        if (!folder.isEmpty())
            schemaFolderEdit->setText(folder);
    });

    closesBox = new QCheckBox(QStringLiteral("Este programa fecha o período da EFD-Reinf (R-4099)"), this);
    closesBox->setObjectName(QStringLiteral("closesBox"));
    closesBox->setToolTip(QStringLiteral("O R-4099 fecha toda a série R-4000 do órgão, inclusive os R-4020 que a "
                                         "contabilidade envia: marque só se nenhum outro sistema envia depois."));
    auto line = [this](const char *name, int max) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(max);
        return edit;
    };
    responsibleNameEdit = line("responsibleNameEdit", 70);
    responsibleCpfEdit = line("responsibleCpfEdit", 14);
    responsiblePhoneEdit = line("responsiblePhoneEdit", 20);
    responsibleEmailEdit = line("responsibleEmailEdit", 60);

    sourcesTable = table(this, "sourcesTable",
                         {QStringLiteral("CNPJ"), QStringLiteral("Natureza jurídica"), QStringLiteral("Nome empresarial"),
                          QStringLiteral("Declarada sob o CNPJ")});
    lotacoesTable = table(this, "lotacoesTable",
                          {QStringLiteral("Secretaria"), QStringLiteral("Nome"), QStringLiteral("Lotação (S-1020)")});
    rolesTable = table(this, "rolesTable",
                       {QStringLiteral("Recibo / retenção"), QStringLiteral("Rubrica"), QStringLiteral("Tabela"),
                        QStringLiteral("Categoria"), QStringLiteral("CBO"), QStringLiteral("Natureza do rendimento")});

    auto *general = new QFormLayout;
    general->addRow(QStringLiteral("Ambiente"), environmentBox);
    auto *folder = new QHBoxLayout;
    folder->addWidget(schemaFolderEdit);
    folder->addWidget(schemaFolderButton);
    general->addRow(QStringLiteral("Esquemas (XSD)"), folder);
    general->addRow(QString(), closesBox);
    general->addRow(QStringLiteral("Responsável pelas informações"), responsibleNameEdit);
    auto *contact = new QHBoxLayout;
    contact->addWidget(new QLabel(QStringLiteral("CPF"), this));
    contact->addWidget(responsibleCpfEdit);
    contact->addWidget(new QLabel(QStringLiteral("Telefone (com DDD)"), this));
    contact->addWidget(responsiblePhoneEdit);
    contact->addWidget(new QLabel(QStringLiteral("E-mail"), this));
    contact->addWidget(responsibleEmailEdit, 1);
    general->addRow(QString(), contact);

    auto group = [this](const QString &title, QWidget *content, const QString &hint) {
        auto *box = new QGroupBox(title, this);
        auto *l = new QVBoxLayout(box);
        auto *label = new QLabel(hint, box);
        label->setWordWrap(true);
        l->addWidget(label);
        l->addWidget(content);
        return box;
    };
    checkButton = new QPushButton(QStringLiteral("Conferir"), this);
    checkButton->setObjectName(QStringLiteral("checkButton"));
    saveButton = new QPushButton(QStringLiteral("Gravar"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    closeButton = new QPushButton(QStringLiteral("Fechar"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(checkButton, &QPushButton::clicked, this, [this] {
        if (check())
            m_prompter.message(QStringLiteral("A configuração está completa."));
    });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(checkButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(general);
    sourcesTable->setMaximumHeight(130);
    lotacoesTable->setMaximumHeight(160);
    layout->addWidget(group(QStringLiteral("Fontes pagadoras"), sourcesTable,
                            QStringLiteral("Natureza jurídica de cada CNPJ (4 dígitos; 1031: órgão do Poder Executivo "
                                           "municipal; em branco: 1031) e o nome empresarial do comprovante de "
                                           "rendimentos e do resumo do mês (em branco: o da secretaria). Em "
                                           "\"Declarada sob o CNPJ\", o CNPJ do município quando a fonte (um fundo "
                                           "com raiz própria) é declarada por ele como estabelecimento; em branco: "
                                           "pela raiz do próprio CNPJ.")));
    layout->addWidget(group(QStringLiteral("Lotações"), lotacoesTable,
                            QStringLiteral("Código de lotação tributária cadastrado no S-1020. Em branco: o código da "
                                           "secretaria.")));
    layout->addWidget(group(QStringLiteral("Rubricas, categorias e natureza do rendimento"), rolesTable,
                            QStringLiteral("Rubricas cadastradas no S-1010; categorias da Tabela 01 do eSocial (701 "
                                           "autônomo, 711 transportador de passageiros, 712 de carga); natureza do "
                                           "aluguel pela Tabela 01 da EFD-Reinf.")),
                      1);
    layout->addLayout(buttons);

    fill(EventSettingsStore::load(db));
}

void EventSettingsWindow::fill(const EventSettings &s)
{
    environmentBox->setCurrentIndex(environmentBox->findData(int(s.environment)));
    schemaFolderEdit->setText(s.schemaFolder);
    closesBox->setChecked(s.closesPeriod);
    responsibleNameEdit->setText(s.responsible.name);
    responsibleCpfEdit->setText(s.responsible.cpf);
    responsiblePhoneEdit->setText(s.responsible.phone);
    responsibleEmailEdit->setText(s.responsible.email);

    const QStringList cnpjs = EventSettingsStore::cnpjs(m_db);
    sourcesTable->setRowCount(int(cnpjs.size()));
    for (int i = 0; i < cnpjs.size(); ++i) {
        QTableWidgetItem *cnpj = fixed(IncomeStatement::formattedCnpj(cnpjs[i]));
        cnpj->setData(Qt::UserRole, cnpjs[i]);
        sourcesTable->setItem(i, 0, cnpj);
        sourcesTable->setItem(i, 1, new QTableWidgetItem(s.legalNatureByCnpj.value(cnpjs[i])));
        sourcesTable->setItem(i, 2, new QTableWidgetItem(s.sourceNameByCnpj.value(cnpjs[i])));
        sourcesTable->setItem(i, 3, new QTableWidgetItem(s.declarantByCnpj.value(cnpjs[i])));
    }

    const QList<EventSettingsStore::Department> departments = EventSettingsStore::departments(m_db);
    lotacoesTable->setRowCount(int(departments.size()));
    for (int i = 0; i < departments.size(); ++i) {
        lotacoesTable->setItem(i, 0, fixed(departments[i].code));
        lotacoesTable->setItem(i, 1, fixed(departments[i].name));
        lotacoesTable->setItem(i, 2, new QTableWidgetItem(s.lotacaoByDepartment.value(departments[i].code)));
    }

    const QList<EventSettings::Role> defaults = EventSettings::defaultRoles();
    rolesTable->setRowCount(int(s.roles.size()));
    for (int i = 0; i < s.roles.size(); ++i) {
        const EventSettings::Role &r = s.roles[i];
        rolesTable->setItem(i, 0, fixed(r.name));
        const bool rent = r.name == EventSettings::Rent;
        // Kinds of receipt carry a category and a CBO; withholdings do not.
        const bool kind = std::any_of(defaults.cbegin(), defaults.cend(), [&](const EventSettings::Role &d) {
            return d.name == r.name && !d.category.isEmpty();
        });
        const QString values[] = {r.rubric, r.table, r.category, r.cbo, r.nature};
        const bool used[] = {!rent, !rent, kind, kind, rent};
        for (int c = 0; c < 5; ++c)
            rolesTable->setItem(i, c + 1, used[c] ? new QTableWidgetItem(values[c]) : fixed(QString()));
    }
    for (QTableWidget *t : {sourcesTable, lotacoesTable, rolesTable})
        t->resizeColumnsToContents();
}

EventSettings EventSettingsWindow::settings() const
{
    EventSettings s = EventSettings::defaults();
    s.environment = EventSettings::Environment(environmentBox->currentData().toInt());
    s.schemaFolder = schemaFolderEdit->text().trimmed();
    s.closesPeriod = closesBox->isChecked();
    s.responsible.name = responsibleNameEdit->text().simplified();
    s.responsible.cpf = digitsOnly(responsibleCpfEdit->text());
    s.responsible.phone = digitsOnly(responsiblePhoneEdit->text());
    s.responsible.email = responsibleEmailEdit->text().trimmed();
    for (int i = 0; i < sourcesTable->rowCount(); ++i)
    {
        const QString cnpj = sourcesTable->item(i, 0)->data(Qt::UserRole).toString();
        s.legalNatureByCnpj.insert(cnpj, cell(sourcesTable, i, 1));
        s.sourceNameByCnpj.insert(cnpj, cell(sourcesTable, i, 2));
        s.declarantByCnpj.insert(cnpj, digitsOnly(cell(sourcesTable, i, 3)));
    }
    for (int i = 0; i < lotacoesTable->rowCount(); ++i)
        s.lotacaoByDepartment.insert(cell(lotacoesTable, i, 0), cell(lotacoesTable, i, 2));
    for (int i = 0; i < rolesTable->rowCount(); ++i) {
        for (EventSettings::Role &r : s.roles) {
            if (r.name != cell(rolesTable, i, 0))
                continue;
            r.rubric = cell(rolesTable, i, 1);
            r.table = cell(rolesTable, i, 2);
            r.category = cell(rolesTable, i, 3);
            r.cbo = cell(rolesTable, i, 4);
            r.nature = cell(rolesTable, i, 5);
        }
    }
    return s;
}

bool EventSettingsWindow::check()
{
    const EventSettings s = settings();
    QStringList problems = s.problems();
    const QString schemas = EventSchemas::problem(EventSchemas::locate(s.schemaFolder));
    if (!schemas.isEmpty())
        problems << schemas;
    if (problems.isEmpty())
        return true;
    m_prompter.message(QStringLiteral("Corrija antes de gerar os eventos:\n") + problems.join(QLatin1Char('\n')));
    return false;
}

bool EventSettingsWindow::save()
{
    if (!check())
        return false;
    try {
        EventSettingsStore::save(m_db, settings());
    } catch (const DbError &error) {
        m_prompter.showError(error.message(), error.details());
        return false;
    }
    m_prompter.message(QStringLiteral("Configuração gravada."));
    return true;
}
