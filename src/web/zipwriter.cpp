#include "web/zipwriter.h"

#include <QIODevice>

#include <libdeflate.h>

#include <limits>

namespace {

void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff)).append(char(v >> 8));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}

constexpr quint16 Utf8Names = 0x0800;
constexpr quint16 Stored = 0;
constexpr quint16 Deflated = 8;
constexpr quint16 Version = 20; // 2.0: deflate

} // namespace

ZipWriter::ZipWriter(QIODevice &out, QDateTime modified) : m_out(out)
{
    // MS-DOS time: two-second steps, years from 1980.
    const QDate d = modified.date();
    const QTime t = modified.time();
    m_dosDate = quint16(((std::max(d.year(), 1980) - 1980) << 9) | (d.month() << 5) | d.day());
    m_dosTime = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    m_compressor = libdeflate_alloc_compressor(6);
}

ZipWriter::~ZipWriter()
{
    libdeflate_free_compressor(static_cast<libdeflate_compressor *>(m_compressor));
}

bool ZipWriter::write(const QByteArray &bytes)
{
    if (m_out.write(bytes) != bytes.size())
        return false;
    m_written += bytes.size();
    return true;
}

bool ZipWriter::add(const QString &name, const QByteArray &content)
{
    constexpr qint64 Limit = std::numeric_limits<quint32>::max();
    if (!m_compressor || m_entries.size() >= 0xffff || content.size() >= Limit || m_written >= Limit)
        return false;
    Entry e;
    e.name = name.toUtf8();
    e.size = quint32(content.size());
    e.crc = quint32(libdeflate_crc32(0, content.constData(), std::size_t(content.size())));
    e.offset = quint32(m_written);
    QByteArray deflated(qsizetype(libdeflate_deflate_compress_bound(
                            static_cast<libdeflate_compressor *>(m_compressor), std::size_t(content.size()))),
                        Qt::Uninitialized);
    const std::size_t packed =
        libdeflate_deflate_compress(static_cast<libdeflate_compressor *>(m_compressor), content.constData(),
                                    std::size_t(content.size()), deflated.data(), std::size_t(deflated.size()));
    const bool deflate = packed > 0 && packed < std::size_t(content.size());
    e.method = deflate ? Deflated : Stored;
    e.compressedSize = deflate ? quint32(packed) : e.size;

    QByteArray header;
    put32(header, 0x04034b50);
    put16(header, Version);
    put16(header, Utf8Names);
    put16(header, e.method);
    put16(header, m_dosTime);
    put16(header, m_dosDate);
    put32(header, e.crc);
    put32(header, e.compressedSize);
    put32(header, e.size);
    put16(header, quint16(e.name.size()));
    put16(header, 0);
    header += e.name;
    if (!write(header) || !write(deflate ? deflated.left(qsizetype(packed)) : content))
        return false;
    m_entries << e;
    return true;
}

bool ZipWriter::finish()
{
    const qint64 start = m_written;
    QByteArray directory;
    for (const Entry &e : std::as_const(m_entries)) {
        put32(directory, 0x02014b50);
        put16(directory, Version); // made by: MS-DOS attributes
        put16(directory, Version);
        put16(directory, Utf8Names);
        put16(directory, e.method);
        put16(directory, m_dosTime);
        put16(directory, m_dosDate);
        put32(directory, e.crc);
        put32(directory, e.compressedSize);
        put32(directory, e.size);
        put16(directory, quint16(e.name.size()));
        put16(directory, 0); // extra
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, e.offset);
        directory += e.name;
    }
    const qint64 size = directory.size();
    if (start + size >= qint64(std::numeric_limits<quint32>::max()))
        return false;
    put32(directory, 0x06054b50);
    put16(directory, 0); // this disk
    put16(directory, 0); // the directory's disk
    put16(directory, quint16(m_entries.size()));
    put16(directory, quint16(m_entries.size()));
    put32(directory, quint32(size));
    put32(directory, quint32(start));
    put16(directory, 0); // comment
    return write(directory);
}
