#pragma once

#include "layout/layout.h"

#include <QByteArray>
#include <QString>

// Reads our layout files (XML, described in docs/layouts.md). Anything it
// cannot take is refused with a LayoutError naming the file, the line and
// what is wrong; a layout it returns is complete and consistent.
class LayoutParser
{
public:
    // Throws LayoutError::missingFile when the file does not exist.
    static Layout readFile(const QString &path);
    // `fileName` names the text in messages; images are looked for beside it.
    static Layout read(const QByteArray &text, const QString &fileName);
};
