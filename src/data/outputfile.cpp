#include "outputfile.h"

#include "privatefile.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

// A QSaveFile that keeps the system's reason for its first failed write:
// QSaveFile itself forgets a failure of the flush done by its commit(), and
// the error string alone does not tell a full disk from the rest.
class OutputFile::Device : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;
    int failedWith = 0;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        errno = 0;
        const qint64 written = QSaveFile::writeData(data, len);
        if (written != len && failedWith == 0)
            failedWith = errno != 0 ? errno : EIO;
        return written;
    }
};

OutputFile::OutputFile(const QString &path) : m_path(path), m_file(std::make_unique<Device>(path)) {}

OutputFile::~OutputFile()
{
    if (!m_done)
        cancel();
}

QString OutputFile::failure(const QString &path, int code)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (code) {
    case ENOSPC:
        return QStringLiteral("disco cheio em %1").arg(shown);
    case EDQUOT:
        return QStringLiteral("cota de disco esgotada em %1").arg(shown);
    case EACCES:
    case EPERM:
        return QStringLiteral("sem permissão para gravar %1").arg(shown);
    case EROFS:
        return QStringLiteral("o disco de %1 só permite leitura").arg(shown);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("a pasta de %1 não existe").arg(shown);
    case EISDIR:
        return QStringLiteral("%1 é uma pasta").arg(shown);
    case EFBIG:
        return QStringLiteral("arquivo grande demais para o disco em %1").arg(shown);
    case EIO:
        return QStringLiteral("erro do disco ao gravar %1").arg(shown);
    default:
        return QStringLiteral("não foi possível gravar %1 (erro %2 do sistema: %3)")
            .arg(shown)
            .arg(code)
            .arg(QString::fromLocal8Bit(std::strerror(code)));
    }
}

bool OutputFile::checkWritten(QFileDevice &file, const QString &shownPath, QString *why)
{
    int code = errno; // of the write that failed, if one did
    if (file.error() == QFileDevice::NoError) {
        errno = 0;
        if (file.flush() && file.error() == QFileDevice::NoError)
            return true;
        code = errno;
    }
    if (why)
        *why = failure(shownPath, code != 0 ? code : EIO);
    return false;
}

bool OutputFile::open()
{
    errno = 0;
    if (m_file->open(QIODevice::WriteOnly) && PrivateFile::restrictToOwner(*m_file))
        return true;
    m_error = failure(m_path, errno != 0 ? errno : EIO);
    cancel();
    return false;
}

QString OutputFile::write(const QString &path, const std::function<bool(QIODevice &, QString *)> &fill)
{
    OutputFile file(path);
    if (!file.open())
        return file.error();
    QString why;
    if (!fill(file.device(), &why)) {
        const QString failed = file.writeError();
        file.cancel();
        if (!failed.isEmpty())
            return failed;
        return QStringLiteral("não foi possível gravar %1: %2").arg(QDir::toNativeSeparators(path), why);
    }
    if (!file.commit())
        return file.error();
    return {};
}

QString OutputFile::writeError() const
{
    return m_file->failedWith != 0 ? failure(m_path, m_file->failedWith) : QString();
}

QString OutputFile::flush()
{
    if (m_file->failedWith == 0 && m_file->isOpen()) {
        errno = 0;
        if (!m_file->flush())
            m_file->failedWith = errno != 0 ? errno : EIO;
    }
    return writeError();
}

QIODevice &OutputFile::device()
{
    return *m_file;
}

bool OutputFile::commit()
{
    if (m_done)
        return m_error.isEmpty();
    int code = m_file->failedWith;
    if (code == 0 && m_file->error() != QFileDevice::NoError)
        code = EIO;
    if (code == 0) {
        errno = 0;
        if (!m_file->flush())
            code = errno != 0 ? errno : EIO;
    }
    // A delayed allocation can still fail at the sync.
    if (code == 0 && ::fsync(m_file->handle()) != 0 && errno != EINVAL && errno != EROFS)
        code = errno;
    if (code == 0) {
        errno = 0;
        if (m_file->commit()) {
            m_done = true;
            return true;
        }
        code = errno != 0 ? errno : EIO;
    }
    m_error = failure(m_path, code);
    cancel();
    return false;
}

void OutputFile::cancel()
{
    m_done = true;
    if (m_file->isOpen())
        m_file->cancelWriting();
    if (m_file->isOpen())
        m_file->commit(); // with the writing cancelled, this removes the temporary file
}
