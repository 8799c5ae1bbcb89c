#pragma once

#include <QStringList>

// zelvarin-cli: returns the exit status (0 ok, 2 refused or bad arguments).
int runCli(const QStringList &args);
