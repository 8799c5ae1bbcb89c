#include "shell/programdatabase.h"

#include "data/prompter.h"

#include <QDir>
#include <QFileInfo>

std::unique_ptr<Database> openProgramDatabase(Prompter &prompter)
{
    const Database::Location where = Database::locateAlias();
    if (where.configured && !QFileInfo::exists(where.path)) {
        const QString question = QStringLiteral(
            "O banco de dados \"%1\" está configurado em\n%2\nmas esse arquivo não foi encontrado "
            "(uma pasta compartilhada desconectada?).\n\nCriar um banco de dados vazio nesse local?")
                                     .arg(QString::fromLatin1(Database::Alias), QDir::toNativeSeparators(where.path));
        if (prompter.askDefaultNo(question) != Prompter::IdYes)
            return nullptr;
        return std::make_unique<Database>(Database::create(where.path));
    }
    return std::make_unique<Database>(Database::openOrCreate(where.path));
}
