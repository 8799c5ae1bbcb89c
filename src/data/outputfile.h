#pragma once

#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class QFileDevice;

// A file that takes its name whole or not at all: written under a temporary
// name beside its place (mode 0600: receipts and reports carry names and
// CPFs), every write and the last flush checked, synced, and only then
// renamed. Whatever fails removes the partial file; the reason names the file
// ("disco cheio em …").
class OutputFile
{
public:
    explicit OutputFile(const QString &path);
    ~OutputFile(); // removes the temporary file unless committed
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // False, with error() set, when the temporary file cannot be made.
    bool open();
    QIODevice &device();
    // Pushes what is buffered to the file now; failure()'s message when a
    // write failed, empty otherwise.
    QString flush();
    // Checks every write, flushes, syncs and renames; false with error() set
    // (the partial file removed) when any of them failed.
    bool commit();
    // Drops what was written; the target is left as it was.
    void cancel();
    // "disco cheio em /x/y.pdf", or "não foi possível gravar /x/y.pdf: <reason>".
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    // failure()'s message once a write has failed; empty before.
    QString writeError() const;

    // Writes `path` through `fill`, which returns false with its reason in
    // `why` when it gives up. The failure's message (naming the file), or
    // empty when the file took its name.
    static QString write(const QString &path, const std::function<bool(QIODevice &, QString *why)> &fill);

    // The message for a failure of errno `code` writing `path`.
    static QString failure(const QString &path, int code);
    // Checks that everything written to `file` reached it (each write and a
    // final flush); false with `why` set to failure()'s message otherwise.
    static bool checkWritten(QFileDevice &file, const QString &shownPath, QString *why);

private:
    class Device;
    QString m_path;
    std::unique_ptr<Device> m_file;
    QString m_error;
    bool m_done = false;
};
