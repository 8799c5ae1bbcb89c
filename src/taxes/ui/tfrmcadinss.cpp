#include "tfrmcadinss.h"

#include "registries/ui/fieldformats.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TfrmCadINSS::TfrmCadINSS(const Database &db, Prompter &prompter, QWidget *parent)
    : RegistryWindow(db, prompter,
                     {.title = QStringLiteral("Config. de Tributos"),
                      .table = QStringLiteral("tbCod.DB"),
                      .fields = {QStringLiteral("Inss"), QStringLiteral("Dep")},
                      .newAndDelete = false,
                      .cancelKey = false,
                      .keyLegend = false},
                     parent)
{
    setObjectName(QStringLiteral("frmCadINSS"));

    DBEdit1 = makeEdit("DBEdit1");
    DBEdit2 = makeEdit("DBEdit2");
    bindField(DBEdit1, QStringLiteral("Inss"), QStringLiteral("Valor máximo de recolhimento de INSS por mes"),
              FieldFormats::money());
    bindField(DBEdit2, QStringLiteral("Dep"), QStringLiteral("Desconto por dependente no IR"), FieldFormats::money());

    QGridLayout *grid = addSection(QStringLiteral("Informações do tributo"));
    grid->addWidget(new QLabel(QStringLiteral("Limite de INSS:"), this), 0, 0);
    grid->addWidget(DBEdit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Valor Dependente:"), this), 1, 0);
    grid->addWidget(DBEdit2, 1, 1);
    grid->setColumnStretch(1, 1);
    setTabOrder(DBEdit1, DBEdit2);
    DBEdit1->setMinimumWidth(220);

    finishSetup();
}

bool TfrmCadINSS::CriticarCadastro()
{
    if (controlText(DBEdit1).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o limite de INSS"), DBEdit1);
    return confirm(DBEdit1);
}
