#include "prompter.h"

Prompter::Answer Prompter::message(const QString &text, Kind kind)
{
    return showBox(QStringLiteral("Atenção"), text, Icon::Information,
                   kind == Kind::Question ? Buttons::YesNo : Buttons::Ok);
}

void Prompter::showError(const QString &text)
{
    showBox(QStringLiteral("Zelvarin"), text, Icon::Stop, Buttons::Ok);
}

void Prompter::showError(const QString &text, const QString &details)
{
    Q_UNUSED(details);
    showError(text);
}

Prompter::Answer Prompter::askDefaultNo(const QString &text)
{
    return showBox(QStringLiteral("Atenção"), text, Icon::Question, Buttons::YesNoDefaultNo);
}

Prompter::Answer Prompter::askSaveChanges()
{
    return showBox(QStringLiteral("Atenção"), QStringLiteral("Salvar as alterações?"), Icon::Question,
                   Buttons::YesNoCancel);
}
