#include "sonsmicro.h"

#include "inputs/detecteurnotes.h"
#include "inputs/micro.h"
#include "inputs/partiels.h"
#include "ui/microreglages.h"
#include "ui/microtesteur.h"

#include <QTest>

#include <limits>
#include <numbers>

using namespace SonsMicro;

namespace {

constexpr int Frequence = 48000;

Instant InstantDe(double secondes)
{
    return Instant(
            std::chrono::duration_cast<Horloge::duration>(std::chrono::duration<double>(secondes)));
}

double SecondesDe(Instant instant)
{
    return std::chrono::duration<double>(instant.time_since_epoch()).count();
}

// What the detector heard in `son`, fed in blocks of `bloc` samples dated from instant 0.
std::vector<NoteEntendue>
Entendre(DetecteurNotes &detecteur, const std::vector<float> &son, qsizetype bloc = 480)
{
    std::vector<NoteEntendue> notes;
    for (qsizetype i = 0; i < qsizetype(son.size()); i += bloc) {
        const qsizetype nb = std::min(bloc, qsizetype(son.size()) - i);
        detecteur.Analyser(son.data() + i,
                           nb,
                           InstantDe(double(i) / Frequence),
                           [&](const NoteEntendue &note) { notes.push_back(note); });
    }
    return notes;
}

// "69 72 ~64": the notes heard, "~" for between two notes.
QString Resume(const std::vector<NoteEntendue> &notes)
{
    QStringList textes;
    for (const NoteEntendue &note : notes)
        textes << (note.entreDeuxNotes ? QStringLiteral("~") : QString())
                          + QString::number(note.midi);
    return textes.join(QLatin1Char(' '));
}

// The click, as the metronome plays it.
const std::vector<float> &Clic()
{
    static const std::vector<float> clic = LireClic(QStringLiteral(SON_METRONOME), Frequence);
    return clic;
}

// Adds a tone of harmonics `db` (dB, the fundamental first) at `midi` from `debut` for
// `duree` seconds, swelling over `attaque` seconds and released in 20 ms.
void AjouterHarmoniques(std::vector<float> &son,
                        double midi,
                        double debut,
                        double duree,
                        const QList<double> &db,
                        float amplitude = 0.2f,
                        double attaque = 0.02)
{
    const double hertz = HertzDe(midi);
    const qint64 premier = qint64(debut * Frequence);
    const qint64 dernier = qint64((debut + duree) * Frequence);
    son.resize(std::max(son.size(), size_t(dernier)), 0.f);
    for (qint64 n = premier; n < dernier; ++n) {
        const double t = double(n - premier) / Frequence;
        const double enveloppe = std::min({1.0, t / attaque, (duree - t) / 0.02});
        double x = 0;
        for (qsizetype k = 0; k < db.size(); ++k)
            x += std::pow(10.0, db[k] / 20)
                 * std::sin(2 * std::numbers::pi * double(k + 1) * hertz * t);
        son[size_t(n)] += float(amplitude * enveloppe * x);
    }
}

} // namespace

// The note detector on generated sound, without any server; the transposition of its answers.
class TestDetecteurNotes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sons_data();
    void sons();
    void sequenceSurToutLAmbitus_data();
    void sequenceSurToutLAmbitus();
    void laTailleDesBlocsNeChangeRien();
    void reinitialiserOublieTout();
    void echantillonsInvalidesNeDonnentRien();
    void periodeMultiple_data();
    void periodeMultiple();
    void partielsApparus_data();
    void partielsApparus();
    void apresLeSonPrecedent_data();
    void apresLeSonPrecedent();
    void noteLaPlusProche_data();
    void noteLaPlusProche();
    void noteDeLaFrequence_data();
    void noteDeLaFrequence();
    void transposition_data();
    void transposition();
    void choixDeTransposition_data();
    void choixDeTransposition();
    void texteDuTesteur_data();
    void texteDuTesteur();
};

void TestDetecteurNotes::initTestCase()
{
    QVERIFY2(!Clic().empty(), "the metronome's click cannot be read");
}

// Each row is a sound and the notes it must give, in order.
void TestDetecteurNotes::sons_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<std::vector<float>>("son");
    QTest::addColumn<QString>("attendu");
    QTest::addColumn<bool>("porte"); // the click gate knows the clicks at 0.5 s steps
    QTest::addColumn<int>("justesse");
    QTest::addColumn<int>("diapason");

    const auto une = [](double midi, Timbre timbre = Timbre::flute, double duree = 0.5) {
        return Rendre({{midi, 0.2, duree}}, timbre, Frequence, duree + 0.5).echantillons;
    };
    const int instrument = int(ModeMicro::instrument);
    const int voix = int(ModeMicro::voix);
    const int lecture = int(JustesseExigee::lecture);
    const int cents30 = int(JustesseExigee::cents30);
    const int cents15 = int(JustesseExigee::cents15);

    QTest::newRow("La4, 440 Hz") << instrument << une(69) << "69" << false << lecture << 440;
    QTest::newRow("Do4, middle C") << instrument << une(60) << "60" << false << lecture << 440;
    QTest::newRow("string La4") << instrument << une(69, Timbre::corde) << "69" << false << lecture
                                << 440;
    QTest::newRow("piano-like Do4")
            << instrument << une(60, Timbre::piano) << "60" << false << lecture << 440;
    QTest::newRow("Sol6, top of the default range")
            << instrument << une(91) << "91" << false << lecture << 440;
    QTest::newRow("Mi2, a low voice")
            << voix << une(40, Timbre::corde) << "40" << false << lecture << 440;
    QTest::newRow("a sharp is no natural note")
            << instrument << une(70) << "70" << false << lecture << 440;

    // The tolerance: by default the nearest note, whatever the deviation; or 30, or 15 cents.
    QTest::newRow("25 cents sharp, ±30")
            << instrument << une(69.25) << "69" << false << cents30 << 440;
    QTest::newRow("35 cents sharp, ±30")
            << instrument << une(69.35) << "~69" << false << cents30 << 440;
    QTest::newRow("35 cents flat, ±30")
            << instrument << une(68.65) << "~69" << false << cents30 << 440;
    QTest::newRow("20 cents flat, ±15")
            << instrument << une(68.8) << "~69" << false << cents15 << 440;
    QTest::newRow("45 cents sharp, reading")
            << instrument << une(69.45) << "69" << false << lecture << 440;
    QTest::newRow("35 cents sharp, voice, ±30")
            << voix << une(69.35) << "~69" << false << cents30 << 440;
    QTest::newRow("45 cents sharp, voice, reading")
            << voix << une(69.45) << "69" << false << lecture << 440;

    // The reference pitch: La4 sounding 448 Hz (31 cents sharp) is La4 to an instrument tuned
    // there, and beyond any tolerance from 440 Hz; a quarter tone is the other note.
    const double la448 = 69 + 12 * std::log2(448.0 / 440.0);
    QTest::newRow("448 Hz, reference 448, ±15")
            << instrument << une(la448) << "69" << false << cents15 << 448;
    QTest::newRow("448 Hz, reference 440, ±15")
            << instrument << une(la448) << "~69" << false << cents15 << 440;
    QTest::newRow("Sol4 at 427 Hz' tuning, reference 427")
            << instrument << une(67 - 0.52) << "67" << false << cents15 << 427;
    QTest::newRow("La4 of a baroque tuning, reference 415")
            << instrument << une(68) << "69" << false << cents15 << 415;

    // A note held two seconds, dying away: one answer, none from its tail.
    QTest::newRow("held piano note")
            << instrument << une(67, Timbre::piano, 2.0) << "67" << false << lecture << 440;

    // A glide from La4 to La5 between two held notes: the held notes, nothing in between.
    {
        Rendu r;
        r.frequence = Frequence;
        r.echantillons.assign(size_t(Frequence * 2), 0.f);
        r.actif.assign(r.echantillons.size(), false);
        AjouterNote(r, {69, 0.2, 1.2}, Timbre::flute, 0.3f, 24, 0.4, 0.5);
        QTest::newRow("glide") << instrument << r.echantillons << "69 81" << false << lecture
                               << 440;
    }

    // One answer per attack: detached, and legato (the player lifts for an instant).
    {
        const Rendu detache = Rendre(
                {{64, 0.2, 0.2}, {64, 0.5, 0.2}, {64, 0.8, 0.2}}, Timbre::flute, Frequence, 1.3);
        QTest::newRow("repeated, detached")
                << instrument << detache.echantillons << "64 64 64" << false << lecture << 440;
        const Rendu lie = Rendre(Sequence({72}, 3, 4, true, 1), Timbre::piano, Frequence, 1.4);
        QTest::newRow("repeated, legato")
                << instrument << lie.echantillons << "72 72 72" << false << lecture << 440;
        // Played again 18 dB softer after a loud note and a short lift: far under the loud
        // note's peak, but rising far above what sounded before its attack, unlike a note's
        // swell in a room, it is answered.
        Rendu fortPuisPiano;
        fortPuisPiano.frequence = Frequence;
        fortPuisPiano.echantillons.assign(size_t(Frequence * 1.2), 0.f);
        fortPuisPiano.actif.assign(fortPuisPiano.echantillons.size(), false);
        AjouterNote(fortPuisPiano, {64, 0.2, 0.3}, Timbre::piano, 0.5f);
        AjouterNote(fortPuisPiano, {64, 0.6, 0.3}, Timbre::piano, 0.06f);
        QTest::newRow("repeated, f then p")
                << instrument << fortPuisPiano.echantillons << "64 64" << false << lecture << 440;
    }

    // A scooped, wavering sung note: one answer, in the voice mode.
    {
        Rendu r;
        r.frequence = Frequence;
        r.echantillons.assign(size_t(Frequence * 1.4), 0.f);
        r.actif.assign(r.echantillons.size(), false);
        AjouterNote(r, {66.2, 0.2, 0.8}, Timbre::corde, 0.3f, 10, 0.0, 0.08);
        QTest::newRow("scooped voice") << voix << r.echantillons << "67" << false << lecture << 440;
    }

    Rendu silence = Rendre({}, Timbre::flute, Frequence, 2.0);
    QTest::newRow("silence") << instrument << silence.echantillons << "" << false << lecture << 440;
    Rendu bruit = silence;
    AjouterBruit(bruit, 0, 3, -30);
    QTest::newRow("white noise") << instrument << bruit.echantillons << "" << false << lecture
                                 << 440;

    // Clicks at 4 per second, alone and over a held note, with and without the gate.
    Rendu clics = silence;
    Rendu clicsSurNote = Rendre({{76, 0.1, 1.8}}, Timbre::corde, Frequence, 2.0);
    for (double t = 0.25; t < 1.9; t += 0.25) {
        AjouterClic(clics, Clic(), t, 1.0f);
        AjouterClic(clicsSurNote, Clic(), t, 1.0f);
    }
    QTest::newRow("clicks, no gate")
            << instrument << clics.echantillons << "" << false << lecture << 440;
    QTest::newRow("clicks, gate") << instrument << clics.echantillons << "" << true << lecture
                                  << 440;
    QTest::newRow("clicks over a note, no gate")
            << instrument << clicsSurNote.echantillons << "76" << false << lecture << 440;
    QTest::newRow("clicks over a note, gate")
            << instrument << clicsSurNote.echantillons << "76" << true << lecture << 440;
}

void TestDetecteurNotes::sons()
{
    QFETCH(int, mode);
    QFETCH(std::vector<float>, son);
    QFETCH(QString, attendu);
    QFETCH(bool, porte);
    QFETCH(int, justesse);
    QFETCH(int, diapason);

    Extras extras;
    extras.MicroMode = ModeMicro(mode);
    extras.Justesse = JustesseExigee(justesse);
    extras.DiapasonLa = diapason;
    DetecteurNotes detecteur(Frequence, ReglagesDe(extras));
    if (porte) {
        // The clicks of the rows above, 30 ms long, every 0.25 s.
        detecteur.setPorteClic([](Instant debut, Instant fin) {
            for (double t = 0.25; t < 1.9; t += 0.25) {
                if (InstantDe(t) <= fin && InstantDe(t + 0.03) >= debut)
                    return true;
            }
            return false;
        });
    }
    QCOMPARE(Resume(Entendre(detecteur, son)), attendu);
}

// Every natural note of the default range (Do4 to Sol6) in a random order, at 1, 2 and 4 notes
// per second, detached and legato, for each timbre: every note right, each known within 90 ms
// of its start and dated within 35 ms of it (a string's slow attack has no sharp start).
void TestDetecteurNotes::sequenceSurToutLAmbitus_data()
{
    QTest::addColumn<int>("timbre");
    QTest::addColumn<double>("parSeconde");
    QTest::addColumn<bool>("lie");
    QTest::addColumn<bool>("bruit");

    for (Timbre timbre : {Timbre::flute, Timbre::corde, Timbre::piano}) {
        for (double parSeconde : {1.0, 2.0, 4.0}) {
            for (bool lie : {false, true}) {
                QTest::addRow("%s, %g/s, %s",
                              NomDeTimbre(timbre),
                              parSeconde,
                              lie ? "legato" : "detached")
                        << int(timbre) << parSeconde << lie << false;
            }
        }
        QTest::addRow("%s, 4/s, legato, noise at 30 dB", NomDeTimbre(timbre))
                << int(timbre) << 4.0 << true << true;
    }
}

void TestDetecteurNotes::sequenceSurToutLAmbitus()
{
    QFETCH(int, timbre);
    QFETCH(double, parSeconde);
    QFETCH(bool, lie);
    QFETCH(bool, bruit);

    const std::vector<int> gamme = NotesNaturelles(60, 91);
    std::vector<NoteJouee> notes;
    std::vector<int> ordre = gamme;
    std::shuffle(ordre.begin(), ordre.end(), std::mt19937(unsigned(timbre * 10 + parSeconde)));
    for (size_t i = 0; i < ordre.size(); ++i) {
        const double periode = 1 / parSeconde;
        notes.push_back(
                {double(ordre[i]), 0.3 + double(i) * periode, lie ? periode : 0.6 * periode});
    }
    Rendu rendu = Rendre(notes, Timbre(timbre), Frequence, notes.back().debut + 1);
    if (bruit)
        AjouterBruit(rendu, 30, 11);

    DetecteurNotes detecteur(Frequence);
    const std::vector<NoteEntendue> entendues = Entendre(detecteur, rendu.echantillons);
    QStringList attendues, obtenues;
    for (const NoteJouee &note : notes)
        attendues << QString::number(note.midi);
    for (const NoteEntendue &note : entendues)
        obtenues << (note.entreDeuxNotes ? QStringLiteral("~") : QString())
                            + QString::number(note.midi);
    QCOMPARE(obtenues.join(QLatin1Char(' ')), attendues.join(QLatin1Char(' ')));
    for (size_t i = 0; i < notes.size(); ++i) {
        const double decision = SecondesDe(entendues[i].decision) - notes[i].debut;
        const double datation = SecondesDe(entendues[i].debut) - notes[i].debut;
        QVERIFY2(decision < 0.09,
                 qPrintable(
                         QStringLiteral("note %1 known after %2 ms").arg(i).arg(decision * 1000)));
        QVERIFY2(std::abs(datation) < 0.035,
                 qPrintable(QStringLiteral("note %1 dated %2 ms off").arg(i).arg(datation * 1000)));
    }
}

// The detector depends on the stream, not on how it is cut.
void TestDetecteurNotes::laTailleDesBlocsNeChangeRien()
{
    const Rendu rendu = Rendre(
            Sequence(NotesNaturelles(60, 91), 12, 4, false, 5), Timbre::corde, Frequence, 3.5);
    QString reference;
    for (qsizetype bloc : {qsizetype(1), qsizetype(97), qsizetype(480), qsizetype(8192)}) {
        DetecteurNotes detecteur(Frequence);
        const QString entendu = Resume(Entendre(detecteur, rendu.echantillons, bloc));
        if (reference.isEmpty())
            reference = entendu;
        QCOMPARE(entendu, reference);
    }
    QCOMPARE(reference.count(QLatin1Char(' ')), 11);
}

void TestDetecteurNotes::reinitialiserOublieTout()
{
    // A held note cut in two: its second half goes on, unless the detector forgot the first.
    const Rendu rendu = Rendre({{69, 0.1, 1.0}}, Timbre::flute, Frequence, 1.2);
    const auto milieu = rendu.echantillons.begin() + Frequence / 2;
    const std::vector<float> debut(rendu.echantillons.begin(), milieu);
    const std::vector<float> suite(milieu, rendu.echantillons.end());
    DetecteurNotes detecteur(Frequence);
    QCOMPARE(Resume(Entendre(detecteur, debut)), QStringLiteral("69"));
    QCOMPARE(Resume(Entendre(detecteur, suite)), QString());
    detecteur.Reinitialiser();
    QCOMPARE(Resume(Entendre(detecteur, suite)), QStringLiteral("69"));
}

void TestDetecteurNotes::echantillonsInvalidesNeDonnentRien()
{
    // Not-a-number and infinities, as a broken driver might hand over; then a pulse train far
    // above any instrument (8 kHz).
    std::vector<float> son(size_t(Frequence), std::numeric_limits<float>::quiet_NaN());
    for (size_t i = 0; i < son.size(); i += 3)
        son[i] = i % 2 ? std::numeric_limits<float>::infinity()
                       : -std::numeric_limits<float>::infinity();
    std::vector<float> aigu(size_t(Frequence), 0.f);
    for (size_t i = 0; i < aigu.size(); i += 6)
        aigu[i] = 1e30f;
    DetecteurNotes detecteur(Frequence);
    QCOMPARE(Resume(Entendre(detecteur, son)), QString());
    QCOMPARE(Resume(Entendre(detecteur, aigu)), QString());
    detecteur.Analyser(nullptr, 100, Instant{}, {});
    detecteur.Analyser(son.data(), -5, Instant{}, {});
    // Still listening afterwards.
    QCOMPARE(Resume(Entendre(detecteur,
                             Rendre({{72, 0.3, 0.4}}, Timbre::flute, Frequence, 1.0).echantillons)),
             QStringLiteral("72"));
}

// A pitch whose sound holds only partials at multiples of k of it is a note k times higher
// that YIN took k periods of; a note of that pitch has partials between them (a clarinet its odd
// ones, a bassoon its upper ones over a weak fundamental).
void TestDetecteurNotes::periodeMultiple_data()
{
    QTest::addColumn<QList<int>>("rangs"); // the partials of 196 Hz that sound
    QTest::addColumn<QList<double>>("db"); // their levels
    QTest::addColumn<int>("multiple");

    QTest::newRow("an octave up: even partials only")
            << QList<int>{2, 4, 6} << QList<double>{0, -6, -12} << 2;
    QTest::newRow("a twelfth up: every third partial")
            << QList<int>{3, 6} << QList<double>{0, -8} << 3;
    QTest::newRow("two octaves up") << QList<int>{4, 8} << QList<double>{0, -10} << 4;
    QTest::newRow("a clarinet: odd partials")
            << QList<int>{1, 3, 5, 7} << QList<double>{0, -4, -10, -16} << 1;
    QTest::newRow("a bassoon: its fundamental 25 dB under")
            << QList<int>{1, 2, 3, 4, 5} << QList<double>{-25, 0, -3, -6, -9} << 1;
    QTest::newRow("a flute: nearly a sine") << QList<int>{1, 2} << QList<double>{0, -20} << 1;
    QTest::newRow("an octave up, faint partials between")
            << QList<int>{1, 2, 3, 4} << QList<double>{-30, 0, -30, -6} << 2;
}

void TestDetecteurNotes::periodeMultiple()
{
    QFETCH(QList<int>, rangs);
    QFETCH(QList<double>, db);
    QFETCH(int, multiple);

    constexpr int Fenetre = 2048;
    constexpr double Hertz = 196.0;
    MesureDesPartiels partiels(Frequence, Fenetre, 2);
    for (qint64 i = 0; i < Fenetre; ++i) {
        double x = 0;
        for (qsizetype j = 0; j < rangs.size(); ++j) {
            x += 0.1 * std::pow(10.0, db[j] / 20)
                 * std::sin(2 * std::numbers::pi * rangs[j] * Hertz * double(i) / Frequence + j);
        }
        partiels.Garder(i, float(x));
    }
    QCOMPARE(partiels.Multiple(Hertz, Fenetre, Fenetre, 4, 18.f), multiple);
    // The samples before the window are no longer kept: nothing to say.
    QCOMPARE(partiels.Multiple(Hertz, Fenetre, 3 * Fenetre, 4, 18.f), 1);
}

// What an attack brought, the last note's tail taken away: a note k times higher than YIN's
// pitch, whose partials the tail fills in between, is told apart from a low note of weak
// fundamental, whose partials between the multiples rose with it.
void TestDetecteurNotes::partielsApparus_data()
{
    QTest::addColumn<QList<int>>("queue");   // the partials of 98 Hz that sound all along
    QTest::addColumn<QList<int>>("rangs");   // those that the attack brings…
    QTest::addColumn<QList<double>>("db");   // …at these levels
    QTest::addColumn<int>("apparu");         // MultipleApparu()
    QTest::addColumn<int>("toutCeQuiSonne"); // Multiple() over the whole sound

    QTest::newRow("two octaves up over the tail of a note a twelfth under it")
            << QList<int>{3, 6, 9} << QList<int>{4, 8, 12} << QList<double>{0, -6, -10} << 4 << 1;
    QTest::newRow("a twelfth up over the same tail") << QList<int>{4, 8} << QList<int>{3, 6, 9, 12}
                                                     << QList<double>{0, -6, -10, -12} << 3 << 1;
    QTest::newRow("a low note of weak fundamental over the tail")
            << QList<int>{3, 6, 9} << QList<int>{1, 2, 4, 5, 7}
            << QList<double>{-25, 0, -4, -8, -10} << 1 << 1;
    QTest::newRow("an octave up, nothing before")
            << QList<int>{} << QList<int>{2, 4, 6} << QList<double>{0, -6, -12} << 2 << 2;
}

void TestDetecteurNotes::partielsApparus()
{
    QFETCH(QList<int>, queue);
    QFETCH(QList<int>, rangs);
    QFETCH(QList<double>, db);
    QFETCH(int, apparu);
    QFETCH(int, toutCeQuiSonne);

    constexpr int Fenetre = 2048;
    constexpr double Hertz = 98.0;
    MesureDesPartiels partiels(Frequence, Fenetre, 3);
    const auto partiel = [](int rang, double niveau, qint64 i) {
        return 0.1 * std::pow(10.0, niveau / 20)
               * std::sin(2 * std::numbers::pi * rang * Hertz * double(i) / Frequence + rang);
    };
    for (qint64 i = 0; i < 2 * Fenetre; ++i) {
        double x = 0;
        for (int rang : queue)
            x += partiel(rang, -3, i);
        for (qsizetype j = 0; i >= Fenetre && j < rangs.size(); ++j)
            x += partiel(rangs[j], db[j], i);
        partiels.Garder(i, float(x));
    }
    QCOMPARE(partiels.MultipleApparu(Hertz, Fenetre, 2 * Fenetre, 2 * Fenetre, 6, 18.f), apparu);
    QCOMPARE(partiels.Multiple(Hertz, 2 * Fenetre, 2 * Fenetre, 4, 18.f), toutCeQuiSonne);
    // The window before the attack is no longer kept: nothing to say.
    QCOMPARE(partiels.MultipleApparu(Hertz, Fenetre, 2 * Fenetre, 5 * Fenetre, 6, 18.f), 1);
}

// What the last sound leaves: a note whose fundamental is weak (a violin's or a bassoon's low
// string) an octave under the last note is heard once that note has died away; a note that
// comes some time after a swell of the room's noise is dated from its own start, not the swell's.
void TestDetecteurNotes::apresLeSonPrecedent_data()
{
    QTest::addColumn<std::vector<float>>("son");
    QTest::addColumn<QString>("attendu");
    QTest::addColumn<double>("debut"); // of the last note heard, in seconds

    const QList<double> plein = {0, -6, -10, -14};
    const QList<double> fondamentaleFaible = {-25, 0, -4, -8, -10, -12};
    {
        std::vector<float> son(size_t(2.0 * Frequence), 0.f);
        AjouterHarmoniques(son, 69, 0.2, 0.4, plein);
        AjouterHarmoniques(son, 57, 1.0, 0.6, fondamentaleFaible);
        QTest::newRow("weak fundamental an octave under the last note") << son << "69 57" << 1.0;
        std::vector<float> apresUneQuinte(size_t(2.0 * Frequence), 0.f);
        AjouterHarmoniques(apresUneQuinte, 64, 0.2, 0.4, plein);
        AjouterHarmoniques(apresUneQuinte, 57, 1.0, 0.6, fondamentaleFaible);
        QTest::newRow("weak fundamental after another note") << apresUneQuinte << "64 57" << 1.0;
    }
    {
        // Noise at -50 dBFS swelling to -38 for 40 ms, then, 120 ms after the swell, a soft
        // note that rises slowly out of the noise, with no attack of its own to hear.
        std::vector<float> son(size_t(1.5 * Frequence), 0.f);
        std::mt19937 generateur(7);
        std::normal_distribution<double> loi(0.0, 1.0);
        for (size_t i = 0; i < son.size(); ++i) {
            const double t = double(i) / Frequence;
            const double db = t >= 0.68 && t < 0.72 ? -38 : -50;
            son[i] = float(std::pow(10.0, db / 20) * loi(generateur));
        }
        AjouterHarmoniques(son, 76, 0.8, 0.5, plein, 0.03f, 0.1);
        QTest::newRow("a note after a swell of noise") << son << "76" << 0.8;
    }
}

void TestDetecteurNotes::apresLeSonPrecedent()
{
    QFETCH(std::vector<float>, son);
    QFETCH(QString, attendu);
    QFETCH(double, debut);

    DetecteurNotes detecteur(Frequence);
    const std::vector<NoteEntendue> notes = Entendre(detecteur, son);
    QCOMPARE(Resume(notes), attendu);
    QVERIFY2(std::abs(SecondesDe(notes.back().debut) - debut) < 0.035,
             qPrintable(QString::number(SecondesDe(notes.back().debut))));
}

void TestDetecteurNotes::noteLaPlusProche_data()
{
    QTest::addColumn<double>("hertz");
    QTest::addColumn<int>("midi");
    QTest::addColumn<double>("cents");

    QTest::newRow("La4") << 440.0 << 69 << 0.0;
    QTest::newRow("Do4") << 261.6256 << 60 << 0.0;
    QTest::newRow("La3") << 220.0 << 57 << 0.0;
    QTest::newRow("just below a quarter tone above La4") << 452.6 << 69 << 49.0;
    QTest::newRow("just above a quarter tone above La4") << 453.0 << 70 << -49.5;
    QTest::newRow("nothing") << 0.0 << 0 << 0.0;
    QTest::newRow("negative") << -440.0 << 0 << 0.0;
}

void TestDetecteurNotes::noteLaPlusProche()
{
    QFETCH(double, hertz);
    QFETCH(int, midi);
    QFETCH(double, cents);
    const NoteProche proche = NoteLaPlusProche(hertz);
    QCOMPARE(proche.midi, midi);
    QVERIFY2(std::abs(proche.ecartCents - cents) < 0.6,
             qPrintable(QString::number(proche.ecartCents)));
}

// A measured pitch against the reference pitch and the tolerance asked: La4 tuned to 466 Hz
// is heard as La4, a semitone low played at 440 Hz as Sol♯4.
void TestDetecteurNotes::noteDeLaFrequence_data()
{
    QTest::addColumn<double>("hertz");
    QTest::addColumn<int>("diapason");
    QTest::addColumn<int>("justesse"); // JustesseExigee
    QTest::addColumn<int>("midi");
    QTest::addColumn<double>("cents");
    QTest::addColumn<bool>("entreDeux");

    const int lecture = int(JustesseExigee::lecture);
    const int strict = int(JustesseExigee::cents15);
    QTest::newRow("La4 at 440 Hz") << 440.0 << 440 << lecture << 69 << 0.0 << false;
    QTest::newRow("La4 at 466 Hz, tuned high") << 466.0 << 466 << lecture << 69 << 0.0 << false;
    QTest::newRow("440 Hz against 466 Hz: Sol♯4") << 440.0 << 466 << lecture << 68 << 0.5 << false;
    QTest::newRow("La3 at 415 Hz, tuned low") << 207.5 << 415 << lecture << 57 << 0.0 << false;
    QTest::newRow("40 cents sharp, the nearest note")
            << 450.3 << 440 << lecture << 69 << 40.0 << false;
    QTest::newRow("40 cents sharp, 15 asked") << 450.3 << 440 << strict << 69 << 40.0 << true;
    QTest::newRow("10 cents flat, 15 asked") << 437.5 << 440 << strict << 69 << -9.9 << false;
}

void TestDetecteurNotes::noteDeLaFrequence()
{
    QFETCH(double, hertz);
    QFETCH(int, diapason);
    QFETCH(int, justesse);
    QFETCH(int, midi);
    QFETCH(double, cents);
    QFETCH(bool, entreDeux);
    Extras extras;
    extras.DiapasonLa = diapason;
    extras.Justesse = JustesseExigee(justesse);
    const NoteEntendue note = NoteDeLaFrequence(hertz, ReglagesDe(extras));
    QCOMPARE(note.midi, midi);
    QVERIFY2(std::abs(note.ecartCents - cents) < 0.6, qPrintable(QString::number(note.ecartCents)));
    QCOMPARE(note.entreDeuxNotes, entreDeux);
}

// Written note = sounding note + transposition; what is between two notes, or a sharp, is
// never a note of the staff.
void TestDetecteurNotes::transposition_data()
{
    QTest::addColumn<int>("sonnant");
    QTest::addColumn<bool>("entreDeux");
    QTest::addColumn<int>("transposition");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("nommee"); // a note number, not a sound without a name

    QTest::newRow("La4, no transposition") << 69 << false << 0 << "La4" << true;
    QTest::newRow("Do4, no transposition") << 60 << false << 0 << "Do4" << true;
    QTest::newRow("Si♭4 on a clarinet in Si♭ reads Do5") << 70 << false << 2 << "Do5" << true;
    QTest::newRow("Mi4 on a clarinet in Si♭ reads Fa♯4") << 64 << false << 2 << "Fa♯4" << false;
    QTest::newRow("Do4 on an alto saxophone reads La4") << 60 << false << 9 << "La4" << true;
    QTest::newRow("Do4 on a horn in Fa reads Sol4") << 60 << false << 7 << "Sol4" << true;
    QTest::newRow("Sol4 on a guitar reads Sol5") << 67 << false << 12 << "Sol5" << true;
    QTest::newRow("Mi♭5 on a clarinet in Mi♭ reads Do5") << 75 << false << -3 << "Do5" << true;
    QTest::newRow("a sharp") << 61 << false << 0 << "Do♯4" << false;
    // Between two notes, 34 cents sharp: the mark says how far.
    QTest::newRow("between two notes near La4") << 69 << true << 0 << "La4 +34\u00a0c" << false;
    QTest::newRow("between two notes, transposed") << 70 << true << 2 << "Do5 +34\u00a0c" << false;
    QTest::newRow("below the lowest note") << 10 << false << 0 << "La♯-1" << false;
}

void TestDetecteurNotes::transposition()
{
    QFETCH(int, sonnant);
    QFETCH(bool, entreDeux);
    QFETCH(int, transposition);
    QFETCH(QString, texte);
    QFETCH(bool, nommee);

    NoteEntendue note;
    note.midi = sonnant;
    note.entreDeuxNotes = entreDeux;
    note.ecartCents = entreDeux ? 34.2f : 0.f;
    note.debut = InstantDe(12.5);
    const Reponse entendue = ReponseDeNote(note, transposition);
    QCOMPARE(entendue.entree, EntreeReponse::micro);
    QCOMPARE(entendue.instant, note.debut);
    // As a treble-clef exercise reads it.
    const Reponse r = LueDansLaCle(entendue, TypeDeCle::sol);
    QCOMPARE(r.genre, nommee ? Reponse::Genre::hauteur : Reponse::Genre::sansNom);
    QCOMPARE(TexteDeReponse(r), texte);
}

// Each instrument of the list reads its own written note for what it sounds.
void TestDetecteurNotes::choixDeTransposition_data()
{
    QTest::addColumn<QString>("instrument");
    QTest::addColumn<int>("sonnant");
    QTest::addColumn<int>("ecrit");

    QTest::newRow("none") << "aucune" << 60 << 60;
    QTest::newRow("clarinet: Si♭3 sounds for Do4") << "clarinette," << 58 << 60;
    QTest::newRow("tenor saxophone: Si♭2 sounds for Do4") << "saxophone ténor" << 46 << 60;
    QTest::newRow("alto saxophone: Mi♭3 sounds for Do4") << "saxophone alto" << 51 << 60;
    QTest::newRow("baritone saxophone: Mi♭2 sounds for Do4") << "saxophone baryton" << 39 << 60;
    QTest::newRow("E♭ clarinet: Mi♭4 sounds for Do4") << "petite clarinette" << 63 << 60;
    QTest::newRow("horn: Fa3 sounds for Do4") << "cor," << 53 << 60;
    QTest::newRow("guitar: Do3 sounds for Do4") << "guitare" << 48 << 60;
}

void TestDetecteurNotes::choixDeTransposition()
{
    QFETCH(QString, instrument);
    QFETCH(int, sonnant);
    QFETCH(int, ecrit);

    const QList<ChoixTransposition> choix = ChoixDeTransposition();
    QCOMPARE(choix.first().demiTons, 0);
    const auto trouve = std::find_if(choix.begin(), choix.end(), [&](const ChoixTransposition &c) {
        return c.libelle.contains(instrument);
    });
    QVERIFY2(trouve != choix.end(), qPrintable(instrument));
    QCOMPARE(MidiEcrit(sonnant, trouve->demiTons), ecrit);
    QVERIFY(std::abs(trouve->demiTons) <= Extras::TranspositionMax);
}

void TestDetecteurNotes::texteDuTesteur_data()
{
    QTest::addColumn<int>("midi");
    QTest::addColumn<bool>("entreDeux");
    QTest::addColumn<int>("transposition");
    QTest::addColumn<float>("cents");
    QTest::addColumn<QString>("texte");

    QTest::newRow("La4") << 69 << false << 0 << 3.2f << "La4 (+3\u00a0cents)";
    QTest::newRow("a sharp, flat of it")
            << 73 << false << 0 << -12.f << QStringLiteral("Do♯5 (\u221212\u00a0cents)");
    QTest::newRow("between two notes")
            << 69 << true << 0 << 38.f << "entre deux notes (près de La4, +38\u00a0cents)";
    QTest::newRow("transposed") << 70 << false << 2 << 0.f
                                << QStringLiteral("Do5 (son réel\u00a0: La♯4, +0\u00a0cents)");
}

void TestDetecteurNotes::texteDuTesteur()
{
    QFETCH(int, midi);
    QFETCH(bool, entreDeux);
    QFETCH(int, transposition);
    QFETCH(float, cents);
    QFETCH(QString, texte);
    NoteEntendue note;
    note.midi = midi;
    note.entreDeuxNotes = entreDeux;
    note.ecartCents = cents;
    QCOMPARE(TesteurMicro::TexteDeNote(note, transposition), texte);
}

QTEST_GUILESS_MAIN(TestDetecteurNotes)
#include "tst_detecteurnotes.moc"
