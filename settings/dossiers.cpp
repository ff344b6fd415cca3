/*
 * Builds the paths of the user's home, of the program's data and of the voice takes, without
 * creating any folder.
 */
#include "settings/dossiers.h"

#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

QString GetUserPath()
{
    QString chemin = qEnvironmentVariable("HOME");
    if (chemin.isEmpty()) {
        // getpwuid returns storage that later calls may overwrite, so the path is copied at once.
        if (const passwd *compte = getpwuid(getuid()); compte && compte->pw_dir)
            chemin = QString::fromLocal8Bit(compte->pw_dir);
    }
    if (!chemin.endsWith(QLatin1Char('/')))
        chemin += QLatin1Char('/');
    return chemin;
}

QString DossierDesDonnees()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Portelecteur");
}

QString DossierDesPrises()
{
    return DossierDesDonnees() + QStringLiteral("/voix");
}
