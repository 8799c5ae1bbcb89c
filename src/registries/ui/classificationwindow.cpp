#include "classificationwindow.h"

#include "data/strcon.h"
#include "data/ui/dataentry.h"
#include "fieldformats.h"
#include "registries/recordchecks.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

ClassificationWindow::ClassificationWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : RegistryWindow(db, prompter,
                     {.title = QStringLiteral("Zelvarin - Cad. de Classificação"),
                      .table = QStringLiteral("tbControles.db"),
                      .fields = {},
                      .codeField = QStringLiteral("COD"),
                      .counter = QStringLiteral("sec"),
                      .keyLegend = false},
                     parent)
{
    setObjectName(QStringLiteral("classificationWindow"));

    codeEdit = makeEdit("codeEdit");
    descriptionEdit = makeEdit("descriptionEdit");
    makeUpperCase(codeEdit);
    makeUpperCase(descriptionEdit);

    // A typed code is kept in the six-digit form that the services window
    // looks codes up by.
    ControlFormat code = FieldFormats::text();
    code.read = [](const QString &text) {
        return text.trimmed().isEmpty() ? QVariant() : QVariant(StrCon::PadCode(text));
    };
    bindField(codeEdit, QStringLiteral("COD"), QStringLiteral("Código"), code);
    bindField(descriptionEdit, QStringLiteral("DESCRICAO"), QStringLiteral("Descrição do programa"), FieldFormats::text());

    QGridLayout *grid = addSection(QStringLiteral("Classificação de Pagamento"));
    codeEdit->setFixedWidth(70);
    grid->addWidget(new QLabel(QStringLiteral("Cod"), this), 0, 0);
    grid->addWidget(codeEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Descrição"), this), 1, 0);
    grid->addWidget(descriptionEdit, 1, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    setTabOrder(codeEdit, descriptionEdit);

    finishSetup();
    descriptionEdit->setMaxLength(30); // the window takes 30 of the field's 40
}

bool ClassificationWindow::validateRecord()
{
    if (m_table.text(QStringLiteral("DESCRICAO")).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe a descrição"), descriptionEdit);
    if (m_table.text(QStringLiteral("COD")).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o código"), codeEdit);
    if (const QString problem = RecordChecks::classificationCodeProblem(m_db, m_table.text(QStringLiteral("COD")));
        !problem.isEmpty())
        return refuse(problem, codeEdit);
    return confirm(descriptionEdit);
}
