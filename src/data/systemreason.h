#pragma once

#include <QString>

// The system's reason for a failed file or socket operation, as Qt words it
// (the C library's text, in English on most machines), in Portuguese when it
// is one the office meets: missing, no permission, disk full... Anything else
// is returned as it came, so no detail is lost.
QString systemReason(const QString &reason);
