#pragma once

#include "settings/extras.h"

#include <QFile>
#include <QString>

#include <optional>

// A settings file whose [Extras] group holds `lignes`, as a learner or an older version left it.
inline bool EcrireExtras(const QString &chemin, const QString &lignes)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::WriteOnly)
           && fichier.write(("[Extras]\n" + lignes).toUtf8()) >= 0;
}

// `e` written to the settings file at `chemin`, then read from it over the defaults; none when
// it could not be written.
inline std::optional<Extras> EcritesEtRelues(const Extras &e, const QString &chemin)
{
    if (!EnregistrerExtras(e, nullptr, chemin))
        return std::nullopt;
    Extras relues;
    ChargerExtras(relues, chemin);
    return relues;
}
