#include "tfrmcadprogramas.h"

#include "data/strcon.h"
#include "data/ui/dataentry.h"
#include "fieldformats.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TfrmCadProgramas::TfrmCadProgramas(const Database &db, Prompter &prompter, QWidget *parent)
    : RegistryWindow(db, prompter,
                     {.title = QStringLiteral("Dravelta - Cad. de Classificação"),
                      .table = QStringLiteral("tbControles.db"),
                      .fields = {},
                      .codeField = QStringLiteral("COD"),
                      .counter = QStringLiteral("sec"),
                      .keyLegend = false},
                     parent)
{
    setObjectName(QStringLiteral("frmCadProgramas"));

    DBEdit11 = makeEdit("DBEdit11");
    DBEdit12 = makeEdit("DBEdit12");
    makeUpperCase(DBEdit11);
    makeUpperCase(DBEdit12);

    // A typed code is kept in the six-digit form that the services window
    // looks codes up by.
    ControlFormat code = FieldFormats::text();
    code.read = [](const QString &text) {
        return text.trimmed().isEmpty() ? QVariant() : QVariant(StrCon::PadCode(text));
    };
    bindField(DBEdit11, QStringLiteral("COD"), QStringLiteral("Código"), code);
    bindField(DBEdit12, QStringLiteral("DESCRICAO"), QStringLiteral("Descrição do programa"), FieldFormats::text());

    QGridLayout *grid = addSection(QStringLiteral("Classificação de Pagamento"));
    DBEdit11->setFixedWidth(70);
    grid->addWidget(new QLabel(QStringLiteral("Cod"), this), 0, 0);
    grid->addWidget(DBEdit11, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Descricao"), this), 1, 0);
    grid->addWidget(DBEdit12, 1, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    setTabOrder(DBEdit11, DBEdit12);

    finishSetup();
    DBEdit12->setMaxLength(30); // the window takes 30 of the field's 40
}

bool TfrmCadProgramas::CriticarCadastro()
{
    if (m_table.text(QStringLiteral("DESCRICAO")).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe a descrição"), DBEdit12);
    if (m_table.text(QStringLiteral("COD")).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o código"), DBEdit11);
    return confirm(DBEdit12);
}
