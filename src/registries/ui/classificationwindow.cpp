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
                      .table = QStringLiteral("tbControles"),
                      .fields = {},
                      .codeField = QStringLiteral("COD"),
                      .counter = QStringLiteral("sec"),
                      .keyLegend = false},
                     parent)
{
    setObjectName(QStringLiteral("classificationWindow"));

    using F = FormField;
    // A typed code is kept in the six-digit form that the services window
    // looks codes up by.
    buildForm({{QStringLiteral("Classificação de Pagamento"), {{2, 1}}}},
              {F::edit("codeEdit", "COD", "Código").at(0, 0, 1, "Cod").upper().as(F::Format::PaddedCode).fixedWidth(70),
               F::edit("descriptionEdit", "DESCRICAO", "Descrição do programa").at(0, 1, 1, "Descrição", 2).upper()});
    codeEdit = control<QLineEdit>("codeEdit");
    descriptionEdit = control<QLineEdit>("descriptionEdit");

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
