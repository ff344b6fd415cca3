// The settings file holds whatever bytes a hand edit or a crash left in it. Loading it must
// leave a parameter set the program can run with, must not touch the file, and what it loaded
// must survive a save and a load unchanged.

#include "invariants.h"

#include "settings/stockage.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

const QString Eleve = QStringLiteral("/home/eleve/");

QString Dossier()
{
    static const QTemporaryDir dossier;
    return dossier.path();
}

// A new name for every input: QSettings caches files by name and by modification time.
QString NouveauFichier()
{
    static quint64 numero = 0;
    return Dossier() + QStringLiteral("/reglages-%1.ini").arg(++numero);
}

bool Ecrire(const QString &fichier, const QByteArray &contenu)
{
    QFile f(fichier);
    return f.open(QIODevice::WriteOnly) && f.write(contenu) == contenu.size();
}

QByteArray Lire(const QString &fichier)
{
    QFile f(fichier);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A start where every value differs from the defaults: a value skipped by a load shows.
Parametres AutreDepart()
{
    Parametres p = ParametresParDefaut(Eleve);
    p.Intervalle = 777;
    p.NoteBasse = 1;
    p.NoteHaute = 2;
    p.NbNotesParmesure = 3;
    p.NbMesuresParAff = 3;
    p.MonTypeDeNotes = TypeDeNote::blanche;
    p.MonTypeDeCle = TypeDeCle::fa;
    p.LectureDecallee = !p.LectureDecallee;
    p.AffNomNotes = !p.AffNomNotes;
    p.Zoom = 150;
    p.AffSilences = !p.AffSilences;
    p.DureeMetronome = 333;
    p.UseMetronome = !p.UseMetronome;
    p.fPathToSoundFile = QStringLiteral("/autre/son.wav");
    return p;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The program loads its settings with its application built: a value of the file may be
    // decoded as any type that Qt knows, a picture included, and pictures need it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TairLesAvertissementsDeQt();
    static int argc = 1;
    static char nom[] = "fuzz_reglages";
    static char *argv[] = {nom, nullptr};
    static QApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray contenu(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString fichier = NouveauFichier();
    if (!Ecrire(fichier, contenu))
        Violation("the temporary settings file could not be written", __FILE__, __LINE__);

    Parametres p = ParametresParDefaut(Eleve);
    RetrieveFromRegistry(p, fichier);
    ExigerJeuUtilisable(p);
    // The default zoom is one of the three, and nothing else may replace it.
    EXIGER(EstUnZoom(p.Zoom));
    EXIGER(p.DossierPerso == Eleve);
    // Loading never writes: a half-written file stays as it was for the user to see.
    EXIGER(Lire(fichier) == contenu);

    const QString copie = NouveauFichier();
    EXIGER(StoreInRegistry(p, nullptr, copie));
    Parametres relu = ParametresParDefaut(Eleve);
    RetrieveFromRegistry(relu, copie);
    EXIGER(MemesParametres(relu, p));
    Parametres reluAilleurs = AutreDepart();
    RetrieveFromRegistry(reluAilleurs, copie);
    EXIGER(MemesParametres(reluAilleurs, p));

    QFile::remove(fichier);
    QFile::remove(copie);
    return 0;
}
