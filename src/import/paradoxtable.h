#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QVariant>

#include <memory>
#include <vector>

// One table of the old installation: a Paradox .DB file and, when it has memo
// fields, the .MB file beside it. The library reads the header; the data
// blocks, the records and their fields, memos included, are read here from
// the mapped files, each read checked against the file's size and the block
// chain walked once, so a damaged file can neither be read past its end nor
// send the reader round a loop (the library's own readers do both). Every
// failure is a DbError whose text names the file.
class ParadoxTable
{
public:
    enum class FieldType { Alpha, Date, Short, Long, Currency, Number, Logical, Memo, AutoInc, Other };
    struct Field
    {
        QString name;
        FieldType type;
        int length; // bytes in the record
        int offset; // from the record's start
    };

    // Opens `path`; throws DbError naming it when it is not a readable table.
    explicit ParadoxTable(const QString &path);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable &) = delete;
    ParadoxTable &operator=(const ParadoxTable &) = delete;

    QString path() const { return m_path; }
    QString fileName() const;
    const QList<Field> &fields() const { return m_fields; }
    // Position of a field, matched without regard to case; -1 when absent.
    int indexOf(const QString &name) const;
    // Rows as the header counts them.
    int recordCount() const { return m_records; }
    // The header's code page, 0 when it names none.
    int codePage() const { return m_codePage; }

    // Reads row `row` (0-based) into one value per field: QString for text
    // and memos, QDate, double, bool, qlonglong; null for an empty field.
    // False for a row the table marks deleted. Throws DbError when the row
    // or its memo cannot be read.
    bool read(int row, QVariantList &values);

private:
    QVariant decodeField(const Field &field, const char *data, int row);
    QString memoText(const Field &field, const char *data, int row);
    [[noreturn]] void fail(const QString &file, const QString &what) const;

    void releaseBefore(qint64 offset);
    // Walks the chain of data blocks from the header's first one.
    void readBlocks(qint64 headerSize, qint64 blockSize, qint64 firstBlock, int recordSize);

    QString m_path;
    struct Doc;
    std::unique_ptr<Doc> m_doc;
    QList<Field> m_fields;
    int m_records = 0;
    int m_codePage = 0;
    QByteArray m_encoding;
    QStringDecoder m_decoder;
    std::vector<char> m_record;
    // The table's file, mapped once, and where each data block's records
    // lie: the first record's offset and the rows before the block.
    QFile m_dataFile;
    const uchar *m_data = nullptr;
    qint64 m_dataSize = 0;
    qint64 m_released = 0; // the mapped bytes before it are let go
    struct Block
    {
        qint64 offset;
        int firstRow;
        int rows;
    };
    std::vector<Block> m_blocks;
    // The memo file, mapped once.
    QFile m_memoFile;
    const uchar *m_memo = nullptr;
    qint64 m_memoSize = 0;
};
