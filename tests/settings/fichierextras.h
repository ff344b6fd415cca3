#pragma once

#include <QFile>
#include <QString>

// A settings file whose [Extras] group holds `lignes`, as a learner or an older version left it.
inline bool EcrireExtras(const QString &chemin, const QString &lignes)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::WriteOnly)
           && fichier.write(("[Extras]\n" + lignes).toUtf8()) >= 0;
}
