/*
 * Builds the program's QApplication and the setup it shares with tests. The constructor runs
 * setupApplication() on itself. notify() wraps every event delivery, so a DbError or
 * std::exception thrown by a handler goes to the Prompter set with setPrompter() instead of
 * leaving the event loop. Until a prompter is set, such a failure is dropped without a message.
 */
#include "application.h"

#include "data/dberror.h"
#include "data/prompter.h"

#include "version.h"

#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setupApplication(*this);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &error) {
        if (m_prompter)
            m_prompter->showError(error.message(), error.details());
    } catch (const std::exception &error) {
        if (m_prompter)
            m_prompter->showError(QString::fromLocal8Bit(error.what()));
    }
    // Reached only after a caught failure, and the event is then reported as not handled.
    return false;
}

void setupApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Zelvarin"));
    QApplication::setApplicationVersion(QString::fromLatin1(ZelvarinVersion));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zelvarin")));
    // This becomes the default for every QLocale() built afterwards, so numbers and dates are
    // formatted in pt-BR.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    auto *qtbase = new QTranslator(&app);
    // The Qt base translation for pt-BR is installed only when its file loads; otherwise the
    // standard dialogs keep their built-in texts. The translator is owned by `app`.
    if (qtbase->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(qtbase);
    // Layouts name Windows fonts; these are their metric twins here.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    QFont::insertSubstitution(QStringLiteral("Lucida Console"), QStringLiteral("Liberation Mono"));
}
