#include "paradoxtable.h"

#include <sys/mman.h>
#include <unistd.h>

#include "data/dberror.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

extern "C" {
#include <paradox.h>
}

namespace {

// Paradox counts days from 1 January of year 1; Qt from the Julian epoch.
constexpr qint64 DayZero = 1721425;

quint32 le32(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

bool allZero(const char *p, int n)
{
    for (int i = 0; i < n; ++i) {
        if (p[i])
            return false;
    }
    return true;
}

// Numbers are stored big-endian with the sign bit flipped, so that they sort
// as bytes; negative ones have every bit inverted.
double decodeDouble(const char *p)
{
    unsigned char b[8];
    std::memcpy(b, p, 8);
    if (b[0] & 0x80) {
        b[0] &= 0x7f;
    } else {
        for (unsigned char &c : b)
            c = ~c;
    }
    quint64 bits = 0;
    for (unsigned char c : b)
        bits = bits << 8 | c;
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

qint64 decodeInteger(const char *p, int n)
{
    quint64 bits = 0;
    for (int i = 0; i < n; ++i)
        bits = bits << 8 | uchar(p[i]);
    const quint64 signBit = quint64(1) << (n * 8 - 1);
    if (bits & signBit)
        return qint64(bits & ~signBit);
    // a negative number: two's complement with the sign bit cleared
    return qint64(bits | ~(signBit - 1) | signBit);
}

QByteArray encodingFor(int codePage)
{
    if (codePage == 874 || (codePage >= 1250 && codePage <= 1258))
        return "windows-" + QByteArray::number(codePage);
    if (codePage > 0)
        return "IBM" + QByteArray::number(codePage);
    return "windows-1252";
}

} // namespace

// The library reads the header through these: every read and seek is
// checked against the size of what it is given, and the reads are counted.
struct ParadoxTable::Doc
{
    pxdoc_t *px = nullptr;
    FILE *file = nullptr;
    QByteArray header; // what the library reads: the header alone
    qint64 size = 0;
    qint64 reads = 0;
    qint64 readLimit = 0;
    bool exhausted = false;
    QString lastError;
    ~Doc()
    {
        if (px)
            PX_delete(px);
        if (file)
            std::fclose(file);
    }
    static Doc *of(pxdoc_t *p) { return static_cast<Doc *>(p->errorhandler_user_data); }
    static void onError(pxdoc_t *, int level, const char *message, void *data)
    {
        if (level != PX_Warning && data)
            static_cast<Doc *>(data)->lastError = QString::fromLocal8Bit(message);
    }
    static size_t read(pxdoc_t *p, pxstream_t *stream, size_t n, void *buffer)
    {
        Doc *d = of(p);
        const long at = std::ftell(stream->s.fp);
        if (++d->reads > d->readLimit || at < 0 || qint64(at) + qint64(n) > d->size) {
            d->exhausted = d->exhausted || d->reads > d->readLimit;
            std::memset(buffer, 0, n); // nothing that looks like a block goes back
            return 0;
        }
        return std::fread(buffer, 1, n, stream->s.fp);
    }
    static int seek(pxdoc_t *p, pxstream_t *stream, long offset, int whence)
    {
        Doc *d = of(p);
        const long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? std::ftell(stream->s.fp) : long(d->size);
        const qint64 target = qint64(base) + offset;
        if (target < 0 || target > d->size || d->reads > d->readLimit)
            return -1;
        return std::fseek(stream->s.fp, long(target), SEEK_SET);
    }
    static long tell(pxdoc_t *, pxstream_t *stream) { return std::ftell(stream->s.fp); }
};

ParadoxTable::ParadoxTable(const QString &path) : m_path(path), m_doc(std::make_unique<Doc>())
{
    const QFileInfo info(path);
    if (!info.isFile())
        fail(info.fileName(), QStringLiteral("arquivo não encontrado"));
    m_doc->px = PX_new3(&Doc::onError, nullptr, nullptr, nullptr, m_doc.get());
    if (!m_doc->px)
        fail(info.fileName(), QStringLiteral("memória insuficiente"));
    // The header is handed to the library as a copy whose record and block
    // counts are zero: it reads the fields, the code page and the rest, and
    // walks no data block (on a damaged file its walk, or its decryption of
    // an "encrypted" one, never ends). The blocks are walked here, bounded.
    QFile whole(path);
    if (!whole.open(QIODevice::ReadOnly))
        fail(info.fileName(), whole.errorString());
    const QByteArray start = whole.read(0x78);
    if (start.size() < 0x78)
        fail(info.fileName(), QStringLiteral("o cabeçalho está danificado"));
    const auto u8 = [&](int at) { return quint32(uchar(start[at])); };
    const qint64 headerSize = u8(0x02) | u8(0x03) << 8;
    const qint64 numRecords = qint64(u8(0x06) | u8(0x07) << 8 | u8(0x08) << 16 | u8(0x09) << 24);
    const qint64 fileBlocks = u8(0x0C) | u8(0x0D) << 8;
    const qint64 firstBlock = u8(0x0E) | u8(0x0F) << 8;
    if (headerSize < 0x78 || headerSize > info.size() || numRecords < 0 || numRecords > (qint64(1) << 30))
        fail(info.fileName(), QStringLiteral("o cabeçalho está danificado"));
    whole.seek(0);
    m_doc->header = whole.read(headerSize);
    for (int at = 0x06; at < 0x12; ++at) // records, next, file, first and last block
        m_doc->header[at] = 0;
    m_doc->file = fmemopen(m_doc->header.data(), size_t(m_doc->header.size()), "rb");
    if (!m_doc->file)
        fail(info.fileName(), QString::fromLocal8Bit(std::strerror(errno)));
    m_doc->size = m_doc->header.size();
    m_doc->readLimit = 64 + m_doc->size / 16;
    m_doc->px->read = &Doc::read;
    m_doc->px->seek = &Doc::seek;
    m_doc->px->tell = &Doc::tell;
    if (PX_open_fp(m_doc->px, m_doc->file) < 0 || m_doc->exhausted)
        fail(info.fileName(), QStringLiteral("não é uma tabela Paradox legível"));
    const pxhead_t *head = m_doc->px->px_head;
    if (head->px_encryption != 0)
        fail(info.fileName(), QStringLiteral("a tabela está cifrada, ou o cabeçalho está danificado"));
    if (head->px_filetype != pxfFileTypIndexDB && head->px_filetype != pxfFileTypNonIndexDB)
        fail(info.fileName(), QStringLiteral("não é uma tabela de dados"));
    if (head->px_headersize != headerSize || head->px_maxtablesize <= 0 || head->px_maxtablesize > 64)
        fail(info.fileName(), QStringLiteral("o cabeçalho está danificado"));
    // Every block the header counts must be in the file: a copy cut short
    // loses rows without the library noticing.
    const qint64 needed = headerSize + fileBlocks * head->px_maxtablesize * 1024;
    if (numRecords > 0 && info.size() < needed)
        fail(info.fileName(), QStringLiteral("o arquivo está truncado (%1 de %2 bytes)").arg(info.size()).arg(needed));
    if (head->px_recordsize <= 0)
        fail(info.fileName(), QStringLiteral("o cabeçalho está danificado"));

    m_records = int(numRecords);
    m_codePage = head->px_doscodepage;
    m_encoding = encodingFor(m_codePage);
    m_decoder = QStringDecoder(m_encoding.constData());
    if (!m_decoder.isValid()) {
        m_encoding = "windows-1252";
        m_decoder = QStringDecoder(m_encoding.constData());
    }
    m_record.resize(size_t(head->px_recordsize));

    bool hasMemo = false;
    int offset = 0;
    for (int i = 0; i < head->px_numfields; ++i) {
        const pxfield_t &f = head->px_fields[i];
        FieldType type = FieldType::Other;
        switch (f.px_ftype) {
        case pxfAlpha: type = FieldType::Alpha; break;
        case pxfDate: type = FieldType::Date; break;
        case pxfShort: type = FieldType::Short; break;
        case pxfLong: type = FieldType::Long; break;
        case pxfCurrency: type = FieldType::Currency; break;
        case pxfNumber: type = FieldType::Number; break;
        case pxfLogical: type = FieldType::Logical; break;
        case pxfMemoBLOb:
        case pxfFmtMemoBLOb: type = FieldType::Memo; break;
        case pxfAutoInc: type = FieldType::AutoInc; break;
        default: break;
        }
        if (type == FieldType::Memo && f.px_flen < 10)
            fail(info.fileName(), QStringLiteral("o campo %1 está danificado").arg(QString::fromLatin1(f.px_fname)));
        hasMemo = hasMemo || type == FieldType::Memo;
        m_fields.append({QString(m_decoder.decode(QByteArray(f.px_fname))), type, f.px_flen, offset});
        offset += f.px_flen;
    }
    if (offset > head->px_recordsize)
        fail(info.fileName(), QStringLiteral("o cabeçalho está danificado"));

    m_dataFile.setFileName(path);
    if (!m_dataFile.open(QIODevice::ReadOnly))
        fail(info.fileName(), m_dataFile.errorString());
    m_dataSize = m_dataFile.size();
    if (m_dataSize > 0) {
        m_data = m_dataFile.map(0, m_dataSize);
        if (!m_data)
            fail(info.fileName(), m_dataFile.errorString());
    }
    readBlocks(headerSize, qint64(head->px_maxtablesize) * 1024, firstBlock, head->px_recordsize);

    if (hasMemo) {
        const QString wanted = info.completeBaseName() + QStringLiteral(".MB");
        QString memoPath;
        for (const QString &name : info.dir().entryList(QDir::Files)) {
            if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
                memoPath = info.dir().filePath(name);
                break;
            }
        }
        if (!memoPath.isEmpty()) {
            m_memoFile.setFileName(memoPath);
            if (!m_memoFile.open(QIODevice::ReadOnly))
                fail(QFileInfo(memoPath).fileName(), m_memoFile.errorString());
            m_memoSize = m_memoFile.size();
            if (m_memoSize > 0) {
                m_memo = m_memoFile.map(0, m_memoSize);
                if (!m_memo)
                    fail(QFileInfo(memoPath).fileName(), m_memoFile.errorString());
            }
        }
    }
}

ParadoxTable::~ParadoxTable() = default;

// A data block: 6 bytes (the next block's number, the previous one's, and
// the offset of its last record, negative when empty), then its records.
// Blocks are numbered from 1, the first right after the header.
void ParadoxTable::readBlocks(qint64 headerSize, qint64 blockSize, qint64 firstBlock, int recordSize)
{
    const QString file = fileName();
    if (m_records == 0)
        return;
    if (blockSize <= 6 || headerSize <= 0 || recordSize <= 0 || recordSize > blockSize - 6)
        fail(file, QStringLiteral("o cabeçalho está danificado"));
    // Only blocks wholly inside the file are read: a chain is at most as long.
    const qint64 available = m_dataSize > headerSize ? (m_dataSize - headerSize) / blockSize : 0;
    const int fitting = int((blockSize - 6) / recordSize);
    std::vector<bool> seen(size_t(available) + 1, false);
    qint64 rows = 0;
    for (qint64 block = firstBlock; block != 0;) {
        if (block < 1 || block > available)
            fail(file, QStringLiteral("o bloco de dados %1 está fora do arquivo").arg(block));
        if (seen[size_t(block)])
            fail(file, QStringLiteral("a sequência dos blocos de dados volta ao bloco %1").arg(block));
        seen[size_t(block)] = true;
        const qint64 at = headerSize + (block - 1) * blockSize;
        const uchar *b = m_data + at;
        const qint64 next = qint64(b[0]) | qint64(b[1]) << 8;
        const qint16 last = qint16(quint16(b[4]) | quint16(b[5]) << 8);
        int count = 0;
        if (last >= 0) {
            if (last % recordSize != 0 || last / recordSize + 1 > fitting)
                fail(file, QStringLiteral("o bloco de dados %1 está danificado").arg(block));
            count = last / recordSize + 1;
        }
        if (count > 0) {
            m_blocks.push_back({at + 6, int(rows), count});
            rows += count;
        }
        if (rows > m_records)
            break; // more than the header counts: said below
        block = next;
    }
    if (rows != m_records)
        fail(file, QStringLiteral("o cabeçalho conta %1 linhas e os blocos de dados têm %2").arg(m_records).arg(rows));
}

QString ParadoxTable::fileName() const
{
    return QFileInfo(m_path).fileName();
}

int ParadoxTable::indexOf(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void ParadoxTable::fail(const QString &file, const QString &what) const
{
    QString details = m_doc && !m_doc->lastError.isEmpty() ? m_doc->lastError : QString();
    throw DbError(QStringLiteral("%1: %2. Nada foi importado.").arg(file, what), DbError::Kind::Other,
                  QDir::toNativeSeparators(QFileInfo(m_path).absolutePath()) + (details.isEmpty() ? QString() : u'\n' + details));
}

// Rows are read in order: what lies well behind the row just read is let go
// (the file's pages stay in the system's cache), so that a table of any size
// is read in flat memory. A row read again behind it is simply read again.
void ParadoxTable::releaseBefore(qint64 offset)
{
    constexpr qint64 Step = 4 * 1024 * 1024;
    const long page = sysconf(_SC_PAGESIZE);
    if (!m_data || page <= 0 || offset < m_released + 2 * Step)
        return;
    const qint64 until = (offset - Step) / page * page;
    if (until > m_released) {
        madvise(const_cast<uchar *>(m_data) + m_released, size_t(until - m_released), MADV_DONTNEED);
        m_released = until;
    }
}

bool ParadoxTable::read(int row, QVariantList &values)
{
    const auto block = std::upper_bound(m_blocks.cbegin(), m_blocks.cend(), row,
                                        [](int r, const Block &b) { return r < b.firstRow; });
    if (row < 0 || row >= m_records || block == m_blocks.cbegin())
        fail(fileName(), QStringLiteral("a linha %1 não pôde ser lida").arg(row + 1));
    const Block &b = *(block - 1);
    const qint64 at = b.offset + qint64(row - b.firstRow) * qint64(m_record.size());
    if (row - b.firstRow >= b.rows || at + qint64(m_record.size()) > m_dataSize)
        fail(fileName(), QStringLiteral("a linha %1 não pôde ser lida").arg(row + 1));
    std::memcpy(m_record.data(), m_data + at, m_record.size());
    releaseBefore(at);
    values.resize(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        values[i] = decodeField(m_fields[i], m_record.data() + m_fields[i].offset, row);
    return true;
}

QVariant ParadoxTable::decodeField(const Field &field, const char *data, int row)
{
    switch (field.type) {
    case FieldType::Alpha: {
        const int n = int(strnlen(data, size_t(field.length)));
        if (n == 0)
            return {};
        return QString(m_decoder.decode(QByteArrayView(data, n)));
    }
    case FieldType::Memo:
        return memoText(field, data, row);
    case FieldType::Date: {
        if (allZero(data, 4))
            return {};
        const QDate date = QDate::fromJulianDay(decodeInteger(data, 4) + DayZero);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case FieldType::Short:
        return allZero(data, 2) ? QVariant() : QVariant(decodeInteger(data, 2));
    case FieldType::Long:
    case FieldType::AutoInc:
        return allZero(data, 4) ? QVariant() : QVariant(decodeInteger(data, 4));
    case FieldType::Currency:
    case FieldType::Number:
        return allZero(data, 8) ? QVariant() : QVariant(decodeDouble(data));
    case FieldType::Logical:
        return data[0] == 0 ? QVariant() : QVariant((data[0] & 0x7f) != 0);
    case FieldType::Other:
        break;
    }
    return {};
}

// The last 10 bytes of a memo field: where the text lies in the .MB file (the
// block's offset, with the slot in its low byte), its length and a
// modification number. The first bytes of the text are kept in the record too.
QString ParadoxTable::memoText(const Field &field, const char *data, int row)
{
    const int leader = field.length - 10;
    const auto *pointer = reinterpret_cast<const uchar *>(data + leader);
    const quint32 size = le32(pointer + 4);
    if (size == 0)
        return {};
    if (size <= quint32(leader))
        return QString(m_decoder.decode(QByteArrayView(data, qsizetype(size))));

    const QString memoName = m_memoFile.fileName().isEmpty()
        ? QFileInfo(m_path).completeBaseName() + QStringLiteral(".MB")
        : QFileInfo(m_memoFile.fileName()).fileName();
    auto unreadable = [&](const QString &why) {
        fail(memoName, QStringLiteral("o memo %1 da linha %2 de %3 não pôde ser lido (%4)")
                           .arg(field.name)
                           .arg(row + 1)
                           .arg(fileName(), why));
    };
    if (!m_memo)
        unreadable(QStringLiteral("arquivo de memos ausente"));
    const quint32 word = le32(pointer);
    const qint64 block = word & 0xffffff00u;
    const int slot = int(word & 0xff);
    if (block == 0 || block + 12 > m_memoSize)
        unreadable(QStringLiteral("posição fora do arquivo"));
    const uchar *b = m_memo + block;
    qint64 start = 0;
    if (b[0] == 2) { // a block of its own: a 9-byte head, then the text
        if (le32(b + 3) != size)
            unreadable(QStringLiteral("tamanho diferente do registrado"));
        start = block + 9;
    } else if (b[0] == 3) { // a shared block: 64 slots of 5 bytes after a 12-byte head
        if (slot >= 64 || block + 12 + 64 * 5 > m_memoSize)
            unreadable(QStringLiteral("posição fora do bloco"));
        const uchar *entry = b + 12 + slot * 5;
        const quint32 stored = quint32(entry[1] > 0 ? entry[1] - 1 : 0) * 16 + entry[4];
        if (entry[1] == 0 || stored != size)
            unreadable(QStringLiteral("tamanho diferente do registrado"));
        start = block + qint64(entry[0]) * 16;
    } else {
        unreadable(QStringLiteral("bloco de tipo %1").arg(b[0]));
    }
    if (start + size > m_memoSize)
        unreadable(QStringLiteral("texto além do fim do arquivo"));
    return QString(m_decoder.decode(QByteArrayView(reinterpret_cast<const char *>(m_memo + start), qsizetype(size))));
}
