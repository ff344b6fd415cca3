#pragma once

#include <QString>
#include <QtGlobal>

// A run's home in `maison`: its settings, its journal and the learner's takes, away from the
// machine's own.
inline void Habiter(const QString &maison)
{
    qputenv("HOME", maison.toUtf8());
    qputenv("XDG_CONFIG_HOME", (maison + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (maison + QStringLiteral("/donnees")).toUtf8());
}
