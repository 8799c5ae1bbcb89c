#include "testsupport.h"

#include <QTest>

TempDatabase::TempDatabase() : path(dir.filePath(QStringLiteral("BDRecibos.sqlite")))
{
    db = std::make_unique<Database>(Database::create(path));
}

void switchOffTaxRules(const Database &db)
{
    db.exec(QStringLiteral("UPDATE tbCod SET InssMes = 0, DescSimp = 0, RedIsento = 0, RedLimite = 0, RedA = 0, "
                           "RedB = 0, MinIRRF = 0"));
}

int ScriptedPrompter::showBox(const QString &caption, const QString &text, Icon icon, Buttons buttons)
{
    boxes.append({caption, text, icon, buttons});
    if (buttons == Buttons::Ok)
        return IdOk;
    return answers.isEmpty() ? IdYes : answers.takeFirst();
}

void ScriptedPrompter::showError(const QString &text, const QString &details)
{
    showError(text);
    boxes.last().details = details;
}

bool ScriptedPrompter::inputQuery(const QString &, const QString &prompt, QString &value)
{
    prompts.append(prompt);
    if (inputs.isEmpty())
        return false;
    value = inputs.takeFirst();
    return true;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Box &b : boxes)
        out << b.text;
    return out;
}

QString sourceDir()
{
    return qEnvironmentVariable("ZELVARIN_SOURCE_DIR");
}
