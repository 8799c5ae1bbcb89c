#include "prompter.h"

int Prompter::message(const QString &text, const QString &kind)
{
    static const QString caption = QStringLiteral("Atenção");
    if (kind == QStringLiteral("!"))
        return showBox(caption, text, Icon::Information, Buttons::Ok);
    if (kind == QStringLiteral("?"))
        return showBox(caption, text, Icon::Information, Buttons::YesNo);
    return 0;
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

int Prompter::askDefaultNo(const QString &text)
{
    return showBox(QStringLiteral("Atenção"), text, Icon::Question, Buttons::YesNoDefaultNo);
}

int Prompter::askSaveChanges()
{
    return showBox(QStringLiteral("Atenção"), QStringLiteral("Salvar as alterações?"), Icon::Question,
                   Buttons::YesNoCancel);
}
