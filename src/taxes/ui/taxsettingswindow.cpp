#include "taxsettingswindow.h"

#include "registries/fieldtext.h"
#include "registries/ui/fieldformats.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TaxSettingsWindow::TaxSettingsWindow(const Database &db, Prompter &prompter, QWidget *parent)
    : RegistryWindow(db, prompter,
                     {.title = QStringLiteral("Config. de Tributos"),
                      .table = QStringLiteral("tbCod.DB"),
                      .fields = {QStringLiteral("Inss"), QStringLiteral("Dep"), QStringLiteral("InssMes"),
                                 QStringLiteral("DescSimp"), QStringLiteral("RedIsento"), QStringLiteral("RedLimite"),
                                 QStringLiteral("RedA"), QStringLiteral("RedB"), QStringLiteral("MinIRRF")},
                      .newAndDelete = false,
                      .cancelKey = false,
                      .keyLegend = false},
                     parent)
{
    setObjectName(QStringLiteral("taxSettingsWindow"));

    inssCeilingEdit = makeEdit("inssCeilingEdit");
    dependantDeductionEdit = makeEdit("dependantDeductionEdit");
    bindField(inssCeilingEdit, QStringLiteral("Inss"), QStringLiteral("Valor máximo de recolhimento de INSS por mes"),
              FieldFormats::money());
    bindField(dependantDeductionEdit, QStringLiteral("Dep"), QStringLiteral("Desconto por dependente no IR"), FieldFormats::money());

    QGridLayout *grid = addSection(QStringLiteral("Informações do tributo"));
    grid->addWidget(new QLabel(QStringLiteral("Limite de INSS:"), this), 0, 0);
    grid->addWidget(inssCeilingEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Valor Dependente:"), this), 1, 0);
    grid->addWidget(dependantDeductionEdit, 1, 1);
    grid->setColumnStretch(1, 1);
    inssCeilingEdit->setMinimumWidth(220);

    // Each rule is switched off by a zero.
    struct Rule
    {
        QLineEdit *&edit;
        const char *name;
        const char *field;
        const char *label;
        const char *hint;
        bool money;
    };
    const Rule rules[] = {
        {inssMesEdit, "inssMesEdit", "InssMes", "INSS do mês (1 ou 0):",
         "INSS do mês: 1 deduz do IR o INSS de todos os recibos do mês; 0 só o deste recibo", false},
        {descSimpEdit, "descSimpEdit", "DescSimp", "Desconto simplificado:",
         "Desconto simplificado mensal: usado quando supera INSS e dependentes (0 desliga)", true},
        {redIsentoEdit, "redIsentoEdit", "RedIsento", "Redução - isento até:",
         "Redução do IR (Lei 15.270/2025): renda do mês até este valor não paga IR", true},
        {redLimiteEdit, "redLimiteEdit", "RedLimite", "Redução - limite:",
         "Redução do IR (Lei 15.270/2025): renda do mês até este valor tem redução (0 desliga a redução)", true},
        {redAEdit, "redAEdit", "RedA", "Redução - parcela fixa:",
         "Redução do IR (Lei 15.270/2025): redução = parcela fixa - fator x renda do mês", true},
        {redBEdit, "redBEdit", "RedB", "Redução - fator da renda:",
         "Redução do IR (Lei 15.270/2025): fator que multiplica a renda do mês", false},
        {minIrrfEdit, "minIrrfEdit", "MinIRRF", "IR mínimo retido:",
         "IR mínimo (Lei 9.430/1996, art. 67): IR deste valor ou menos não é retido (0 desliga)", true},
    };
    QGridLayout *rulesGrid = addSection(QStringLiteral("Regras em vigor"));
    QWidget *previous = dependantDeductionEdit;
    int row = 0;
    for (const Rule &r : rules) {
        r.edit = makeEdit(r.name);
        bindField(r.edit, QString::fromLatin1(r.field), QString::fromUtf8(r.hint),
                  r.money ? FieldFormats::money() : FieldFormats::number());
        rulesGrid->addWidget(new QLabel(QString::fromUtf8(r.label), this), row, 0);
        rulesGrid->addWidget(r.edit, row++, 1);
        setTabOrder(previous, r.edit);
        previous = r.edit;
    }
    rulesGrid->setColumnStretch(1, 1);
    setTabOrder(inssCeilingEdit, dependantDeductionEdit);

    finishSetup();
}

bool TaxSettingsWindow::validateRecord()
{
    if (controlText(inssCeilingEdit).trimmed().isEmpty())
        return refuse(QStringLiteral("Informe o limite de INSS"), inssCeilingEdit);
    const QString inssMes = controlText(inssMesEdit).trimmed();
    if (!inssMes.isEmpty() && inssMes != u'0' && inssMes != u'1')
        return refuse(QStringLiteral("INSS do mês: informe 1 (todo o INSS do mês) ou 0 (só o do recibo)"), inssMesEdit);
    for (QLineEdit *edit : {descSimpEdit, redIsentoEdit, redLimiteEdit, redAEdit, redBEdit, minIrrfEdit}) {
        double value = 0;
        if (FieldText::parseNumber(controlText(edit).remove(QStringLiteral("R$")), &value) && value < 0)
            return refuse(QStringLiteral("As regras em vigor não aceitam valores negativos (0 desliga a regra)"), edit);
    }
    return confirm(inssCeilingEdit);
}
