#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

class QTemporaryFile;

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

// Answers of the JSON interface and the downloads.
namespace WebReply {

void json(httplib::Response &res, int status, const QJsonObject &body);
void json(httplib::Response &res, int status, const QJsonArray &body);
// The same, with the text already written (an object whose keys keep their order).
void json(httplib::Response &res, int status, const QByteArray &body);
// {"erro": message} plus `extra`.
void error(httplib::Response &res, int status, const QString &message, const QJsonObject &extra = {});

// A file written by the handler, sent in pieces and removed afterwards.
// `served` runs once the whole file reached the connection.
void download(httplib::Response &res, std::shared_ptr<QTemporaryFile> file, const char *contentType,
              const QString &fileName, std::function<void()> served = {});

// A query parameter, trimmed ("" when absent).
QString param(const httplib::Request &req, const char *name);
bool has(const httplib::Request &req, const char *name);

} // namespace WebReply
