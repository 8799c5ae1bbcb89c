#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The options a program takes and what was typed for them. Each refusal
// names the option and what is wrong with it, in the words a user reads.
class CommandLine
{
public:
    struct Option
    {
        QString name;             // "--porta"
        bool takesValue = true;   // false for flags such as "--help"
        bool repeatable = false;  // values collected in order
        QStringList aliases = {}; // older spellings kept working
    };

    explicit CommandLine(QList<Option> options);

    // Reads "--name VALUE", "--name=VALUE" and flags; false, with `error`
    // set, for an unknown option, a missing value or a repeated option.
    // Arguments that are not options are kept as positional ones.
    bool parse(const QStringList &args, QString *error);

    bool has(const QString &name) const { return m_values.contains(name); }
    QString value(const QString &name) const;
    QStringList values(const QString &name) const { return m_values.value(name); }
    const QStringList &positional() const { return m_positional; }

    // A whole number in [least, most], or the reason it is not, naming the
    // option; `fallback` when the option was not given.
    bool number(const QString &name, int least, int most, int fallback, int *result, QString *error) const;

private:
    const Option *find(const QString &typed) const;

    QList<Option> m_options;
    QMap<QString, QStringList> m_values;
    QStringList m_positional;
};

// Keeps the platform's notices about the session ("XDG_RUNTIME_DIR not set",
// no display) out of a command-line program's or a service's output, where
// they mean nothing to the reader; every other message passes.
void quietPlatformNotices();
