#include "commun/modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

#include <dlfcn.h>

#include <memory>

QStringList DossiersDesModules()
{
    const QDir programme(QCoreApplication::applicationDirPath());
    return {QDir::cleanPath(programme.filePath(QStringLiteral(PORTELECTEUR_MODULES_INSTALLES))),
            programme.filePath(QStringLiteral("modules"))};
}

void *PointDEntree(const char *module, const char *symbole, QString *erreur)
{
    // Linked in, the entry point is one of the program's own symbols.
    if (void *lie = dlsym(RTLD_DEFAULT, symbole))
        return lie;

    // A loaded module stays loaded: its code may run until the program ends, exit handlers
    // included. So the table is never destroyed either, and what it holds stays reachable.
    static auto *const charges = new QHash<QString, QLibrary *>;
    const QString nom = QString::fromLatin1(module);
    QLibrary *bibliotheque = charges->value(nom);
    if (!bibliotheque) {
        const QString fichier = QStringLiteral("libportelecteur-%1.so").arg(nom);
        QString raison;
        for (const QString &dossier : DossiersDesModules()) {
            const QString chemin = QDir(dossier).filePath(fichier);
            if (!QFileInfo::exists(chemin))
                continue;
            auto essai = std::make_unique<QLibrary>(chemin);
            // Every symbol now: a module that does not fit this program fails here, not later.
            essai->setLoadHints(QLibrary::ResolveAllSymbolsHint);
            if (essai->load()) {
                bibliotheque = essai.release();
                break;
            }
            raison = essai->errorString();
        }
        if (!bibliotheque) {
            if (erreur) {
                *erreur = raison.isEmpty()
                                  ? QStringLiteral("Le module « %1 » du programme est introuvable"
                                                   " : réinstallez Portelecteur.")
                                            .arg(nom)
                                  : QStringLiteral("Le module « %1 » du programme ne peut pas être"
                                                   " chargé (%2) : réinstallez Portelecteur.")
                                            .arg(nom, raison);
            }
            return nullptr;
        }
        charges->insert(nom, bibliotheque);
    }
    void *point = reinterpret_cast<void *>(bibliotheque->resolve(symbole));
    if (!point && erreur) {
        *erreur = QStringLiteral("Le module « %1 » du programme n'a pas ce qu'il faut (%2) :"
                                 " réinstallez Portelecteur.")
                          .arg(nom, QString::fromLatin1(symbole));
    }
    return point;
}
