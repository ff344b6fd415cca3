/*
 * Makes French the default locale, then installs Qt's own French translation on the application if
 * it can be loaded.
 */
#include "ui/traductions.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void ChargerTraductionsFrancaises(QCoreApplication &app)
{
    const QLocale francais(QLocale::French, QLocale::France);
    QLocale::setDefault(francais);

    // Without the translations installed, Qt's dialogs simply stay in English.
    auto *traducteur = new QTranslator(&app);
    // Tries file names built from the locale, such as qtbase_fr; on failure the translator stays
    // uninstalled, owned by app.
    if (traducteur->load(francais,
                         QStringLiteral("qtbase"),
                         QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(traducteur);
}
