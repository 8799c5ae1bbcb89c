#include "web/webreply.h"

#include "data/outputfile.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QTemporaryFile>

namespace WebReply {

void json(httplib::Response &res, int status, const QByteArray &body)
{
    res.status = status;
    res.set_content(body.constData(), std::size_t(body.size()), "application/json; charset=utf-8");
}

void json(httplib::Response &res, int status, const QJsonObject &body)
{
    json(res, status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void json(httplib::Response &res, int status, const QJsonArray &body)
{
    json(res, status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

void error(httplib::Response &res, int status, const QString &message, const QJsonObject &extra)
{
    QJsonObject body = extra;
    body.insert(QStringLiteral("erro"), message);
    json(res, status, body);
}

void download(httplib::Response &res, std::shared_ptr<QTemporaryFile> file, const char *contentType,
              const QString &fileName, std::function<void()> served)
{
    // A temporary folder that filled up must not answer a cut file as whole.
    QString why;
    if (!OutputFile::checkWritten(*file, file->fileName(), &why)) {
        error(res, 507, QStringLiteral("Não foi possível gerar %1 no servidor: %2.").arg(fileName, why));
        return;
    }
    const qint64 size = file->size();
    file->seek(0);
    res.status = 200;
    // An ASCII name: the pages name their downloads themselves.
    res.set_header("Content-Disposition", ("attachment; filename=\"" + fileName.toLatin1() + "\"").toStdString());
    res.set_content_provider(std::size_t(size), contentType,
                             [file](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                 QByteArray piece(qsizetype(std::min<std::size_t>(length, 64 * 1024)), Qt::Uninitialized);
                                 if (!file->seek(qint64(offset)))
                                     return false;
                                 const qint64 read = file->read(piece.data(), piece.size());
                                 if (read <= 0)
                                     return false;
                                 return sink.write(piece.constData(), std::size_t(read));
                             },
                             [served](bool whole) {
                                 if (whole && served)
                                     served();
                             });
}

QString param(const httplib::Request &req, const char *name)
{
    return QString::fromStdString(req.get_param_value(name)).trimmed();
}

bool has(const httplib::Request &req, const char *name)
{
    return req.has_param(name);
}

} // namespace WebReply
