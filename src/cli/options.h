#pragma once

#include <QStringList>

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
