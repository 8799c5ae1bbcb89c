#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QIODevice;

// A ZIP archive written front to back into a device: each file deflated
// (stored when that is not smaller), with its CRC-32, then the central
// directory. Names are UTF-8 (flagged so); no ZIP64, so an archive stays
// under 4 GB and 65,535 files.
class ZipWriter
{
public:
    explicit ZipWriter(QIODevice &out, QDateTime modified = QDateTime::currentDateTime());
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // False when the device refused the bytes or a limit was passed.
    bool add(const QString &name, const QByteArray &content);
    // Writes the central directory; false when the device refused it.
    bool finish();

private:
    struct Entry
    {
        QByteArray name;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint16 method = 0;
        quint32 offset = 0;
    };
    bool write(const QByteArray &bytes);

    QIODevice &m_out;
    quint16 m_dosTime = 0;
    quint16 m_dosDate = 0;
    QList<Entry> m_entries;
    qint64 m_written = 0;
    void *m_compressor = nullptr;
};
