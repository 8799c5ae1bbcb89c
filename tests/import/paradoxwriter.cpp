#include "paradoxwriter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <paradox.h>
}

namespace ParadoxWriter {

namespace {

char pxType(Type type)
{
    switch (type) {
    case Type::Alpha: return pxfAlpha;
    case Type::Date: return pxfDate;
    case Type::Currency: return pxfCurrency;
    case Type::Number: return pxfNumber;
    case Type::Logical: return pxfLogical;
    case Type::Memo: return pxfMemoBLOb;
    case Type::AutoInc: return pxfAutoInc;
    }
    return pxfAlpha;
}

int pxLength(const Field &field)
{
    switch (field.type) {
    case Type::Alpha:
    case Type::Memo: return field.length;
    case Type::Date:
    case Type::AutoInc: return 4;
    case Type::Currency:
    case Type::Number: return 8;
    case Type::Logical: return 1;
    }
    return 0;
}

QByteArray encode(const QString &text, int codePage)
{
    const QByteArray name = codePage == 1252 ? QByteArray("windows-1252") : "IBM" + QByteArray::number(codePage);
    QStringEncoder encoder(name.constData());
    return encoder.isValid() ? QByteArray(encoder(text)) : text.toLatin1();
}

QString lastError;
void onError(pxdoc_t *, int, const char *message, void *)
{
    lastError = QString::fromLocal8Bit(message);
}

} // namespace

bool write(const QString &folder, const Table &table, QString *error)
{
    lastError.clear();
    pxdoc_t *doc = PX_new2(onError, nullptr, nullptr, nullptr);
    // The library owns the field list once the file is created and frees it
    // with free().
    auto *fields = static_cast<pxfield_t *>(std::calloc(table.fields.size(), sizeof(pxfield_t)));
    bool hasMemo = false;
    for (int i = 0; i < table.fields.size(); ++i) {
        fields[i].px_fname = ::strdup(table.fields[i].name.toLatin1().constData());
        fields[i].px_ftype = pxType(table.fields[i].type);
        fields[i].px_flen = pxLength(table.fields[i]);
        fields[i].px_fdc = 0;
        hasMemo = hasMemo || table.fields[i].type == Type::Memo;
    }
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(table.fileName));
    if (PX_create_file(doc, fields, int(table.fields.size()), path.constData(), pxfFileTypNonIndexDB) < 0) {
        if (error)
            *error = lastError;
        PX_delete(doc);
        return false;
    }
    PX_set_value(doc, "codepage", float(table.codePage));
    if (hasMemo) {
        QString blob = table.fileName;
        blob.replace(blob.size() - 2, 2, QStringLiteral("MB"));
        const QByteArray blobPath = QFile::encodeName(QDir(folder).filePath(blob));
        if (PX_set_blob_file(doc, blobPath.constData()) < 0) {
            if (error)
                *error = lastError;
            PX_delete(doc);
            return false;
        }
    }

    bool ok = true;
    for (const QVariantList &row : table.rows) {
        std::vector<pxval_t *> values(table.fields.size());
        std::vector<QByteArray> texts(table.fields.size());
        for (int i = 0; i < table.fields.size(); ++i) {
            pxval_t *v = static_cast<pxval_t *>(std::calloc(1, sizeof(pxval_t)));
            values[i] = v;
            const QVariant value = i < row.size() ? row[i] : QVariant();
            v->type = pxType(table.fields[i].type);
            if (value.isNull()) {
                v->isnull = 1;
                continue;
            }
            switch (table.fields[i].type) {
            case Type::Alpha:
            case Type::Memo:
                texts[i] = encode(value.toString(), table.codePage);
                if (table.fields[i].type == Type::Alpha) // the writer does not cut, and overruns
                    texts[i].truncate(table.fields[i].length);
                v->value.str.val = texts[i].data();
                v->value.str.len = int(texts[i].size());
                break;
            case Type::Date: {
                const QDate d = value.toDate();
                v->value.lval = PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425;
                break;
            }
            case Type::Currency:
            case Type::Number: v->value.dval = value.toDouble(); break;
            case Type::Logical: v->value.lval = value.toBool() ? 1 : 0; break;
            case Type::AutoInc: v->value.lval = value.toInt(); break;
            }
        }
        if (PX_insert_record(doc, values.data()) < 0)
            ok = false;
        for (pxval_t *v : values)
            std::free(v);
        if (!ok)
            break;
    }
    if (!ok && error)
        *error = lastError;
    PX_close(doc);
    PX_delete(doc);
    return ok;
}

} // namespace ParadoxWriter
