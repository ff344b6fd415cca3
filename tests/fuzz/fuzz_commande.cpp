// The metronome's player is looked up on a PATH and started with the sound file's path. For
// any path and any PATH: the program is the first candidate of the list found in an absolute
// PATH entry, never one reached through ".", an empty entry or a relative folder, and it gets
// its own option words, then the path as one argument, byte for byte.

#include "invariants.h"

#include "sound/lecteurson.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

struct Candidat
{
    QString nom;
    QStringList options;
};

const QList<Candidat> &Candidats()
{
    static const QList<Candidat> liste = {
            {QStringLiteral("play"), {}},
            {QStringLiteral("aplay"), {QStringLiteral("-q")}},
            {QStringLiteral("paplay"), {}},
            {QStringLiteral("mplayer"), {QStringLiteral("-really-quiet")}},
            {QStringLiteral("CMus"), {}},
            {QStringLiteral("pacat"), {QStringLiteral("-p")}},
            {QStringLiteral("ffplay"), {QStringLiteral("-autoexit"), QStringLiteral("-nodisp")}},
            {QStringLiteral("cvlc"), {QStringLiteral("-q"), QStringLiteral("--play-and-exit")}},
            {QStringLiteral("canberra-gtk-play"),
             {QStringLiteral("-c"), QStringLiteral("never"), QStringLiteral("-f")}},
            {QStringLiteral("afplay"), {}},
    };
    return liste;
}

QString Racine()
{
    static const QTemporaryDir racine;
    return racine.path();
}

void Fichier(const QString &chemin, bool executable)
{
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write("#!/bin/sh\nexit 0\n") < 0)
        Violation("a fake player could not be written", __FILE__, __LINE__);
    f.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                : QFile::ReadOwner | QFile::WriteOwner);
}

// Players scattered over a few folders, some that cannot run, and every player in the working
// directory and in a folder below it, where no relative PATH entry may reach them.
void PreparerDossiers()
{
    const QString r = Racine();
    for (const char *d : {"a", "b", "c", "vide", "travail/rel", "travail/sons"})
        QDir().mkpath(r + QLatin1Char('/') + QLatin1String(d));
    Fichier(r + QStringLiteral("/a/cvlc"), true);
    Fichier(r + QStringLiteral("/a/aplay"), true);
    Fichier(r + QStringLiteral("/b/play"), true);
    Fichier(r + QStringLiteral("/b/paplay"), false);
    QDir().mkpath(r + QStringLiteral("/b/mplayer"));
    Fichier(r + QStringLiteral("/c/cmus"), true);
    Fichier(r + QStringLiteral("/c/CMus"), true);
    QFile::link(r + QStringLiteral("/a/cvlc"), r + QStringLiteral("/c/afplay"));
    QFile::link(r + QStringLiteral("/c/absent"), r + QStringLiteral("/c/ffplay"));
    for (const Candidat &c : Candidats()) {
        Fichier(r + QStringLiteral("/travail/") + c.nom, true);
        Fichier(r + QStringLiteral("/travail/rel/") + c.nom, true);
    }
    if (!QDir::setCurrent(r + QStringLiteral("/travail")))
        Violation("no working directory", __FILE__, __LINE__);
}

QString EntreeDePath(FuzzedDataProvider &fdp)
{
    const QString r = Racine();
    switch (fdp.ConsumeIntegralInRange(0, 14)) {
    case 0:
        return {};
    case 1:
        return QStringLiteral(".");
    case 2:
        return QStringLiteral("rel");
    case 3:
        return QStringLiteral("./rel");
    case 4:
        return QStringLiteral("..");
    case 5:
        return r + QStringLiteral("/a");
    case 6:
        return r + QStringLiteral("/b");
    case 7:
        return r + QStringLiteral("/c");
    case 8:
        return r + QStringLiteral("/vide");
    case 9:
        return r + QStringLiteral("/a/");
    case 10:
        return r + QStringLiteral("/vide/../b");
    case 11:
        return QStringLiteral("/nonexistent");
    case 12:
        return r + QStringLiteral("/travail"); // named outright: an absolute entry like any
    case 13:
        return QStringLiteral("~/a");
    default:
        return QString::fromStdString(fdp.ConsumeRandomLengthString(48));
    }
}

bool Executable(const QString &chemin)
{
    const QFileInfo f(chemin);
    return f.isFile() && f.isExecutable();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TairLesAvertissementsDeQt();
    PreparerDossiers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    QStringList entrees;
    const int nbEntrees = fdp.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < nbEntrees; ++i)
        entrees << EntreeDePath(fdp);
    const QString path = entrees.join(QLatin1Char(':'));
    const QString nom = QString::fromStdString(fdp.ConsumeRandomLengthString(32));
    const QString son = QString::fromStdString(fdp.ConsumeRemainingBytesAsString());

    // The entries as the system splits the PATH, raw strings included.
    QStringList absolues;
    for (const QString &entree : path.split(QLatin1Char(':'))) {
        if (entree.startsWith(QLatin1Char('/')))
            absolues << entree;
    }

    // Any name: nothing but a file of that name in an absolute entry.
    const QString trouve = ChercherExecutable(nom, path);
    if (!trouve.isEmpty()) {
        EXIGER(Executable(trouve));
        EXIGER(!nom.contains(QLatin1Char('/')));
        bool dansUneEntree = false;
        for (const QString &entree : absolues)
            dansUneEntree = dansUneEntree || trouve == entree + QLatin1Char('/') + nom;
        EXIGER(dansUneEntree);
    }

    // The first candidate of the list that an absolute entry holds, in the first such entry.
    QString attendu;
    QStringList options;
    for (const Candidat &c : Candidats()) {
        for (const QString &entree : absolues) {
            const QString chemin = entree + QLatin1Char('/') + c.nom;
            if (attendu.isEmpty() && Executable(chemin)) {
                attendu = chemin;
                options = c.options;
            }
        }
    }

    const CommandeDeLecture commande = ChoisirCommande(son, path);
    if (attendu.isEmpty()) {
        EXIGER(commande.programme.isEmpty());
        return 0;
    }
    EXIGER(commande.programme.startsWith(QLatin1Char('/')));
    EXIGER(QFileInfo(commande.programme).canonicalFilePath()
           == QFileInfo(attendu).canonicalFilePath());
    EXIGER(QFileInfo(commande.programme).fileName() == QFileInfo(attendu).fileName());
    EXIGER(commande.arguments == options + QStringList{son});
    EXIGER(commande.arguments.constLast().toUtf8() == son.toUtf8());
    return 0;
}
