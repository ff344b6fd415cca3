// A long exercise through the real tick, the metronome sounding on every other tick, with every
// combination of clef, zoom, note value, rests, note names, bars per display and offset
// reading, changed the way the options dialog and "Lancer" change them. Nothing may fail, the
// display memory keeps within its 64 entries and the process does not grow.
//
// PORTELECTEUR_AFFICHAGES sets the number of displays (2000 by default); tools/endurance.sh
// runs 100 000.

#include "engine/exercice.h"
#include "sound/lecteurson.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <unistd.h>

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer freed blocks wait in quarantine and swell the resident size; the
// allocator's count of live bytes is what shows a leak.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#define PORTELECTEUR_TAS_ASAN 1
#endif

namespace {

struct Combinaison
{
    TypeDeCle cle = TypeDeCle::sol;
    quint16 zoom = 100;
    TypeDeNote valeur = TypeDeNote::toutes;
    bool silences = false;
    bool noms = false;
    quint16 mesures = 1;
    bool decalee = false;
};

QList<Combinaison> Combinaisons()
{
    QList<Combinaison> liste;
    for (const TypeDeCle cle : {TypeDeCle::sol, TypeDeCle::fa}) {
        for (const quint16 zoom : {100, 150, 200}) {
            for (int valeur = 0; valeur <= int(TypeDeNote::ronde); ++valeur) {
                for (const bool silences : {false, true}) {
                    for (const bool noms : {false, true}) {
                        for (quint16 mesures = 1; mesures <= 4; ++mesures) {
                            for (const bool decalee : {false, true})
                                liste.append({cle,
                                              zoom,
                                              TypeDeNote(valeur),
                                              silences,
                                              noms,
                                              mesures,
                                              decalee});
                        }
                    }
                }
            }
        }
    }
    return liste;
}

// Ranges taken in turn: the default, the widest one a stored setting allows, a single note,
// one given upside down, and the two ends of the scale.
struct Etendue
{
    NumeroNote basse = 0;
    NumeroNote haute = 0;
};
constexpr Etendue Etendues[] = {{28, 46}, {0, 69}, {35, 35}, {46, 28}, {0, 6}, {63, 69}};

// Counts the metronome's sounds without keeping them.
class LecteurCompteur : public LecteurDeSon
{
public:
    void MyPlaySound(const QString &) override { ++sons; }
    qint64 sons = 0;
};

qint64 Resident()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> champs = statm.readAll().split(' ');
    return champs.size() > 1 ? champs[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

qint64 Tas()
{
#ifdef PORTELECTEUR_TAS_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return -1;
#endif
}

int AffichagesDemandes()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("PORTELECTEUR_AFFICHAGES", &ok);
    return ok && n > 0 ? n : 2000;
}

} // namespace

class TestEndurance : public QObject
{
    Q_OBJECT

private slots:
    void longueSeanceSansFauteNiCroissance();
};

void TestEndurance::longueSeanceSansFauteNiCroissance()
{
    const QList<Combinaison> combinaisons = Combinaisons();
    QCOMPARE(combinaisons.size(), 2 * 3 * 6 * 2 * 2 * 4 * 2);
    // Two displays at least for each combination, so that offset reading carries bars over.
    const int parCombinaison = 2;
    const int parTour = int(combinaisons.size()) * parCombinaison;
    const int tours = std::max(2, (AffichagesDemandes() + parTour - 1) / parTour);

    Parametres p = ParametresParDefaut(QStringLiteral("/home/eleve/"));
    p.Intervalle = 1000;
    p.DureeMetronome = 500;
    GenerateurSysteme generateur(20240516);
    Exercice e(p, generateur);
    e.images.Creer();
    e.setTailleImage(1920, 301);
    LecteurCompteur son;

    qint64 affichages = 0;
    qint64 departs = 0;
    qint64 residentApresUnTour = 0;
    qint64 tasApresUnTour = 0;
    int nbnMax = 0;
    QElapsedTimer chrono;
    chrono.start();

    for (int tour = 0; tour < tours; ++tour) {
        for (qsizetype i = 0; i < combinaisons.size(); ++i) {
            const Combinaison &c = combinaisons[i];
            const Etendue etendue = Etendues[(tour + i) % std::size(Etendues)];
            // What a confirmed options dialog writes, then "Lancer".
            p.MonTypeDeCle = c.cle;
            p.Zoom = c.zoom;
            p.MonTypeDeNotes = c.valeur;
            p.AffSilences = c.silences && c.valeur == TypeDeNote::toutes;
            p.AffNomNotes = c.noms;
            p.NbMesuresParAff = c.mesures;
            p.LectureDecallee = c.decalee;
            p.NbNotesParmesure = quint16(1 + (tour + i) % 4);
            p.NoteBasse = etendue.basse;
            p.NoteHaute = etendue.haute;
            p.UseMetronome = true;
            e.Initialiser();
            e.Demarrer();
            ++departs;

            const NumeroNote bas = std::min(etendue.basse, etendue.haute);
            const NumeroNote haut = std::max(etendue.basse, etendue.haute);
            for (int a = 0; a < parCombinaison;) {
                if (!e.DessinerLaPortee(son).affichage)
                    continue;
                ++a;
                ++affichages;
                const MemoireAffichage &m = e.memoire;
                nbnMax = std::max<int>(nbnMax, m.globalNbn);
                QVERIFY(m.globalNbn >= 0 && m.globalNbn <= MemoireAffichage::Capacite);
                // The staff's bottom line is drawn at its place on every display.
                QCOMPARE(e.Surface().pixelColor(e.geo.OrigineGauche, e.geo.PosiLigneDuBas),
                         QColor(Qt::black));
                if (!c.decalee)
                    continue;
                // Offset reading keeps bars 2 onwards, whole, for the next display.
                QCOMPARE(m.globalNbn, e.numeroNoteDepart(qint16(c.mesures - 1)));
                for (int k = 0; k < c.mesures - 1; ++k) {
                    const int debut = e.numeroNoteDepart(qint16(k));
                    int duree = 0;
                    for (int j = debut; j < debut + m.globalMemoQte[k]; ++j) {
                        const auto note = NumeroNote(m.globalMemoNotes[j]);
                        QVERIFY2(note >= bas && note <= haut, qPrintable(QString::number(note)));
                        QVERIFY(p.AffSilences || EstUneNote(m.globalMemoTypes[j]));
                        duree += m.globalmemoValue[j];
                    }
                    if (c.valeur == TypeDeNote::toutes)
                        QCOMPARE(duree, 16);
                    else
                        QCOMPARE(m.globalMemoQte[k], qint16(p.NbNotesParmesure));
                }
            }
        }
        if (tour == 0) {
            // Every level, clef and font is loaded by now: whatever grows later is kept.
            residentApresUnTour = Resident();
            tasApresUnTour = Tas();
        }
    }

    const double secondes = chrono.nsecsElapsed() / 1e9;
    const qint64 resident = Resident();
    const qint64 tas = Tas();
    qInfo("endurance: %lld displays (%d combinations, %d rounds) in %.1f s, %.0f displays/s, "
          "%lld metronome sounds",
          affichages,
          int(combinaisons.size()),
          tours,
          secondes,
          affichages / secondes,
          son.sons);
    qInfo("endurance: resident %.1f MiB after round 1, %.1f MiB at the end; "
          "display memory at most %d entries",
          residentApresUnTour / 1048576.0,
          resident / 1048576.0,
          nbnMax);
    if (tas >= 0)
        qInfo("endurance: live heap %lld bytes after round 1, %lld at the end",
              tasApresUnTour,
              tas);

    // The metronome sounds on every tick, a display comes every other tick from the first.
    QCOMPARE(son.sons, 2 * affichages - departs);
    QVERIFY(resident > 0);
    if (tas >= 0) {
        // Live blocks are counted exactly: a leak of a few bytes per display shows.
        const qint64 croissance = tas - tasApresUnTour;
        QVERIFY2(croissance < 64 * 1024,
                 qPrintable(QStringLiteral("live heap grew by %1 bytes").arg(croissance)));
    } else {
        // The resident size wanders with the allocator's caches, by far less than this.
        QVERIFY2(resident - residentApresUnTour < 8 * 1048576,
                 qPrintable(QStringLiteral("resident size grew by %1 bytes")
                                    .arg(resident - residentApresUnTour)));
    }
}

QTEST_MAIN(TestEndurance)
#include "tst_endurance.moc"
