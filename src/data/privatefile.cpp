#include "privatefile.h"

#include "dberror.h"
#include "outputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

namespace PrivateFile {

QString createBeside(const QString &path, const QString &failure)
{
    const QFileInfo info(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = info.dir().filePath(QStringLiteral(".%1.%2.tmp")
                                                     .arg(info.fileName())
                                                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const int fd = ::open(QFile::encodeName(name).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    throw DbError(failure.arg(QDir::toNativeSeparators(path), systemError()), DbError::Kind::Storage);
}

void syncToDisk(const QString &path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool moveIntoPlace(const QString &from, const QString &to, const QString &failure)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) { // a file system without it: a hard link never replaces either
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return true;
        }
    }
    if (errno == EEXIST)
        return false;
    throw DbError(failure.arg(QDir::toNativeSeparators(to), systemError()), DbError::Kind::Storage);
}

bool makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

bool restrictToOwner(QFileDevice &file)
{
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void writeOutput(const QString &path, const std::function<void(QIODevice &)> &fill)
{
    OutputFile file(path);
    if (!file.open())
        throw DbError(file.error(), DbError::Kind::Storage);
    try {
        fill(file.device());
    } catch (const DbError &e) {
        if (const QString why = file.writeError(); !why.isEmpty())
            throw DbError(why, DbError::Kind::Storage);
        throw;
    }
    if (!file.commit())
        throw DbError(file.error(), DbError::Kind::Storage);
}

} // namespace PrivateFile
