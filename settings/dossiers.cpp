#include "settings/dossiers.h"

#include <pwd.h>
#include <unistd.h>

QString GetUserPath()
{
    QString chemin = qEnvironmentVariable("HOME");
    if (chemin.isEmpty()) {
        if (const passwd *compte = getpwuid(getuid()); compte && compte->pw_dir)
            chemin = QString::fromLocal8Bit(compte->pw_dir);
    }
    if (!chemin.endsWith(QLatin1Char('/')))
        chemin += QLatin1Char('/');
    return chemin;
}
