#include "shell/programdatabase.h"

#include "data/prompter.h"

#include <QDir>
#include <QFileInfo>

std::unique_ptr<Database> openProgramDatabase(Prompter &prompter, const QString &location)
{
    const Database::Location where = location.isEmpty()
                                         ? Database::locateAlias()
                                         : Database::Location{Database::absoluteLocation(location), true};
    if (Database::isServerAddress(where.path)) {
        // Several workstations share it; an empty one is set up only when
        // the user says so, as a missing file is.
        auto db = std::make_unique<Database>(Database::connect(where.path));
        if (db->hasTables()) {
            db->checkRights(); // tables it may not use are no reason to offer making them
            return db;
        }
        const QString question = QStringLiteral(
            "O banco de dados \"%1\" está configurado no servidor\n%2\nmas ainda não tem as tabelas do programa.\n\n"
            "Criar as tabelas e o conteúdo inicial nesse banco?")
                                     .arg(QString::fromLatin1(Database::Alias), Database::shownAddress(where.path));
        if (prompter.askDefaultNo(question) != Prompter::Answer::Yes)
            return nullptr;
        db.reset();
        return std::make_unique<Database>(Database::create(where.path));
    }
    if (!location.isEmpty() && !QFileInfo::exists(where.path)) {
        const QString question =
            QStringLiteral("O arquivo de banco de dados\n%1\nnão existe.\n\nCriar um banco de dados vazio nesse local?")
                .arg(QDir::toNativeSeparators(where.path));
        if (prompter.askDefaultNo(question) != Prompter::Answer::Yes)
            return nullptr;
        return std::make_unique<Database>(Database::create(where.path));
    }
    if (where.configured && !QFileInfo::exists(where.path)) {
        const QString question = QStringLiteral(
            "O banco de dados \"%1\" está configurado em\n%2\nmas esse arquivo não foi encontrado "
            "(uma pasta compartilhada desconectada?).\n\nCriar um banco de dados vazio nesse local?")
                                     .arg(QString::fromLatin1(Database::Alias), QDir::toNativeSeparators(where.path));
        if (prompter.askDefaultNo(question) != Prompter::Answer::Yes)
            return nullptr;
        return std::make_unique<Database>(Database::create(where.path));
    }
    return std::make_unique<Database>(Database::openOrCreate(where.path));
}
