#pragma once

#include <QStringList>

#include <initializer_list>

// Value of "--name VALUE" or "--name=VALUE"; empty when absent.
inline QString cliOption(const QStringList &args, const QString &name)
{
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == name && i + 1 < args.size())
            return args[i + 1];
        if (args[i].startsWith(name + u'='))
            return args[i].mid(name.size() + 1);
    }
    return {};
}

// The first of several spellings given: the Portuguese name, then the older
// English one it replaced ("--tipo", "--kind").
inline QString cliOption(const QStringList &args, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString value = cliOption(args, QString::fromLatin1(name));
        if (!value.isEmpty())
            return value;
    }
    return {};
}
