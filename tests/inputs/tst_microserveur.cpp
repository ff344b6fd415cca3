#include "bancmicro.h"
#include "corpus.h"

#include "engine/tonalite.h"

#include "practice/verificateur.h"

#include "ui/microreglages.h"
#include "ui/microtesteur.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace SonsMicro;

namespace {

const std::vector<float> &Clic()
{
    static const std::vector<float> clic
            = LireClic(QStringLiteral(SON_METRONOME), BancMicro::Frequence);
    return clic;
}

QString Details(const BancMicro::Bilan &bilan)
{
    return bilan.details.join(QStringLiteral("; "));
}

} // namespace

// The microphone input through a real sound server: a private PulseAudio whose null sink
// "entree" is heard by the source "micro", generated sequences played into it with pacat.
class TestMicroServeur : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void lesEntreesCommencentParCelleParDefaut();
    void laCaptureDateSesBlocs();
    void sequences_data();
    void sequences();
    void lesClicsNeSontJamaisDesReponses_data();
    void lesClicsNeSontJamaisDesReponses();
    void uneEntreeAbsenteEstDiteEnFrancais();
    void lesNotesAltereesJoueesSontJustes();
    void chaqueCleEtArmureJoueesSontJustes_data();
    void chaqueCleEtArmureJoueesSontJustes();
    void leTesteurMontreLaNote();
    void lesReglagesGardentLeChoix();

private:
    // What a sequence was read as, and the gaps the player left in its last play.
    struct Lecture
    {
        QStringList lues;
        int trous = 0;
        QString erreur;
    };
    // A player starved by a busy machine leaves gaps, each rightly heard as a new attack: a
    // sequence that they spoilt is played again, up to four times. A fault shows without gaps
    // too.
    Lecture LireEnRejouant(EntreeMicro &entree,
                           const Rendu &rendu,
                           const QStringList &attendues,
                           const std::function<QStringList(const BancMicro::Ecoute &)> &lire);

    BancMicro::Serveur m_serveur;
};

void TestMicroServeur::initTestCase()
{
    for (const char *programme : {"pulseaudio", "pactl", "pacat", "parec"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(programme)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(programme)));
    }
    QVERIFY2(!Clic().empty(), "the metronome's click cannot be read");
    // Before any use of Qt Multimedia: it connects to the sound server once per process.
    const QString erreur = m_serveur.Preparer();
    QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
}

void TestMicroServeur::cleanupTestCase()
{
    m_serveur.Finir();
}

void TestMicroServeur::lesEntreesCommencentParCelleParDefaut()
{
    const QList<EntreeAudio> entrees = EntreesAudio();
    QVERIFY(!entrees.isEmpty());
    QCOMPARE(entrees.first().nom, BancMicro::Micro);
    QVERIFY(entrees.first().parDefaut);
    QCOMPARE(std::count_if(entrees.begin(),
                           entrees.end(),
                           [](const EntreeAudio &e) { return e.parDefaut; }),
             1);
}

// Blocks come in order, mono at the device's rate, each dated where the last one ended, and a
// tone is dated where the reference recording heard it.
void TestMicroServeur::laCaptureDateSesBlocs()
{
    struct Vu
    {
        std::mutex verrou;
        std::vector<float> son;
        std::vector<std::pair<qint64, Instant>> debuts; // sample count, instant
        int frequence = 0;
    } vu;
    CaptureAudio capture;
    capture.setConsommateur([&vu](const BlocAudio &bloc) {
        std::lock_guard verrou(vu.verrou);
        vu.frequence = bloc.frequence;
        vu.debuts.emplace_back(qint64(vu.son.size()), bloc.debut);
        vu.son.insert(vu.son.end(), bloc.echantillons, bloc.echantillons + bloc.nb);
    });
    QSignalSpy niveaux(&capture, &CaptureAudio::niveau);
    QString erreur;
    QVERIFY2(capture.Demarrer({}, &erreur), qPrintable(erreur));
    QCOMPARE(capture.Source(), BancMicro::Micro);
    QCOMPARE(capture.Frequence(), BancMicro::Frequence);

    const Rendu ton = Rendre({{69, 0.5, 0.5}}, Timbre::piano, BancMicro::Frequence, 1.5);
    EntreeMicro sourd; // the helper wants an input to listen to; this one stays closed
    const BancMicro::Ecoute ecoute = BancMicro::Jouer(m_serveur, sourd, ton);
    QVERIFY2(ecoute.reussie, qPrintable(ecoute.erreur));
    capture.Arreter();
    QVERIFY(!capture.Active());

    std::lock_guard verrou(vu.verrou);
    QCOMPARE(vu.frequence, BancMicro::Frequence);
    QVERIFY(vu.debuts.size() > 50);
    QVERIFY(niveaux.count() > 5);
    // Each block begins where the last one ended, give or take the scheduling.
    for (size_t i = 1 + vu.debuts.size() / 2; i < vu.debuts.size(); ++i) {
        const double attendu
                = double(vu.debuts[i].first - vu.debuts[i - 1].first) / BancMicro::Frequence;
        const double vu2
                = std::chrono::duration<double>(vu.debuts[i].second - vu.debuts[i - 1].second)
                          .count();
        QVERIFY2(std::abs(vu2 - attendu) < 0.01,
                 qPrintable(QStringLiteral("block %1: %2 s after the last, %3 s of sound")
                                    .arg(i)
                                    .arg(vu2)
                                    .arg(attendu)));
    }
    // The tone, where the capture dates it and where the reference heard it.
    size_t premier = 0;
    while (premier < vu.son.size() && std::abs(vu.son[premier]) < 1e-3f)
        ++premier;
    QVERIFY(premier < vu.son.size());
    auto bloc = std::upper_bound(vu.debuts.begin(),
                                 vu.debuts.end(),
                                 qint64(premier),
                                 [](qint64 n, const auto &d) { return n < d.first; });
    --bloc;
    const Instant date
            = bloc->second
              + std::chrono::duration_cast<Horloge::duration>(std::chrono::duration<double>(
                      double(qint64(premier) - bloc->first) / BancMicro::Frequence));
    const Instant reference
            = ecoute.origine
              + std::chrono::duration_cast<Horloge::duration>(std::chrono::duration<double>(0.5));
    const double ecart = std::chrono::duration<double, std::milli>(date - reference).count();
    qInfo("The capture dates the tone %.1f ms from the reference recording", ecart);
    QVERIFY2(std::abs(ecart) < 30, qPrintable(QString::number(ecart)));
}

// A few sequences that show each condition; the benchmark plays them all.
void TestMicroServeur::sequences_data()
{
    QTest::addColumn<int>("timbre");
    QTest::addColumn<double>("parSeconde");
    QTest::addColumn<bool>("lie");
    QTest::addColumn<bool>("bruit");
    QTest::addColumn<bool>("clics");
    QTest::addColumn<bool>("porte");
    QTest::addColumn<double>("justesMin"); // share of the notes, of 19

    QTest::newRow("flute, 4/s, detached")
            << int(Timbre::flute) << 4.0 << false << false << false << false << 0.99;
    QTest::newRow("piano, 4/s, legato, noise at 30 dB")
            << int(Timbre::piano) << 4.0 << true << true << false << false << 0.94;
    QTest::newRow("string, 4/s, detached, clicks told by the gate")
            << int(Timbre::corde) << 4.0 << false << false << true << true << 0.99;
    QTest::newRow("string, 4/s, legato, clicks of an external player")
            << int(Timbre::corde) << 4.0 << true << false << true << false << 0.99;
}

void TestMicroServeur::sequences()
{
    QFETCH(int, timbre);
    QFETCH(double, parSeconde);
    QFETCH(bool, lie);
    QFETCH(bool, bruit);
    QFETCH(bool, clics);
    QFETCH(bool, porte);
    QFETCH(double, justesMin);

    // Every natural note from Do4 to Sol6, the treble clef's default range, once.
    std::vector<int> ordre = NotesNaturelles(60, 91);
    std::shuffle(ordre.begin(), ordre.end(), std::mt19937(unsigned(timbre + 7)));
    std::vector<NoteJouee> notes;
    for (size_t i = 0; i < ordre.size(); ++i) {
        const double periode = 1 / parSeconde;
        notes.push_back(
                {double(ordre[i]), 0.4 + double(i) * periode, lie ? periode : 0.6 * periode});
    }
    Rendu rendu = Rendre(notes, Timbre(timbre), BancMicro::Frequence, notes.back().debut + 1);
    if (bruit)
        AjouterBruit(rendu, 30, 5);
    auto calendrier = std::make_shared<BancMicro::Calendrier>();
    if (clics) {
        // On every beat, the notes' and the silences' alike.
        for (double t = 0.4; t < notes.back().debut + 0.9; t += 1 / parSeconde) {
            AjouterClic(rendu, Clic(), t, 1.0f);
            calendrier->clics.push_back(t);
        }
    }

    EntreeMicro entree;
    if (porte)
        entree.setPorteClic(BancMicro::PorteDe(calendrier));
    QString erreur;
    QVERIFY2(entree.Ouvrir(QString(), ModeMicro::instrument, 0, &erreur), qPrintable(erreur));
    // What the sequence must show, or why it does not.
    const auto juger = [&](const BancMicro::Ecoute &ecoute, const BancMicro::Bilan &bilan) {
        // A busy machine may starve the player that often; most of the sequence must be left.
        if (bilan.notes < 10)
            return QStringLiteral("%1 gaps").arg(ecoute.trous.size());
        if (bilan.justes < justesMin * bilan.notes)
            return Details(bilan);
        // No answer without its note, ever: the gaps of a starved player are set aside above.
        if (bilan.extras != 0)
            return Details(bilan);
        // Every answer is dated close to its note's start, where the checker will look for it.
        for (double datation : bilan.datations) {
            if (std::abs(datation) >= 60)
                return QStringLiteral("dated %1 ms from its note").arg(datation);
        }
        return QString();
    };
    // A gap of the player delays all that follows it, so that the notes after it seem answered
    // early: a sequence that gaps spoilt is played again. A fault shows without gaps too.
    QString faute;
    for (int essai = 0; essai < 4; ++essai) {
        const BancMicro::Ecoute ecoute
                = BancMicro::Jouer(m_serveur, entree, rendu, porte ? calendrier : nullptr);
        QVERIFY2(ecoute.reussie, qPrintable(ecoute.erreur));
        const BancMicro::Bilan bilan = BancMicro::Evaluer(notes, ecoute);
        qInfo("%d of %d right, %d wrong (%d by octaves), %d missed, %d extra; latency median "
              "%.0f ms, p99 %.0f ms; dated within %.0f ms (median %.0f ms); %d notes set aside, "
              "touched by %d gaps of the player",
              bilan.justes,
              bilan.notes,
              bilan.fausses,
              bilan.octaves,
              bilan.manquees,
              bilan.extras,
              BancMicro::Quantile(bilan.latences, 0.5),
              BancMicro::Quantile(bilan.latences, 0.99),
              std::max(std::abs(BancMicro::Quantile(bilan.datations, 0)),
                       std::abs(BancMicro::Quantile(bilan.datations, 1))),
              BancMicro::Quantile(bilan.datations, 0.5),
              bilan.ecartees,
              int(ecoute.trous.size()));
        faute = juger(ecoute, bilan);
        if (faute.isEmpty() || ecoute.trous.empty())
            break;
        qInfo("The player left gaps: the sequence is played again");
    }
    QVERIFY2(faute.isEmpty(), qPrintable(faute));
}

// Clicks over silence and over noise, never an answer: told by the gate, or not.
void TestMicroServeur::lesClicsNeSontJamaisDesReponses_data()
{
    QTest::addColumn<bool>("porte");
    QTest::newRow("external player, the detector's own gate") << false;
    QTest::newRow("integrated metronome, the gate told") << true;
}

void TestMicroServeur::lesClicsNeSontJamaisDesReponses()
{
    QFETCH(bool, porte);
    Rendu rendu = Rendre({}, Timbre::flute, BancMicro::Frequence, 4.0);
    AjouterBruit(rendu, 0, 9, -45);
    auto calendrier = std::make_shared<BancMicro::Calendrier>();
    for (double t = 0.3; t < 3.8; t += 0.25) {
        AjouterClic(rendu, Clic(), t, t < 2 ? 1.0f : 0.3f);
        calendrier->clics.push_back(t);
    }
    EntreeMicro entree;
    if (porte)
        entree.setPorteClic(BancMicro::PorteDe(calendrier));
    QString erreur;
    QVERIFY2(entree.Ouvrir(BancMicro::Micro, ModeMicro::instrument, 0, &erreur),
             qPrintable(erreur));
    const BancMicro::Ecoute ecoute
            = BancMicro::Jouer(m_serveur, entree, rendu, porte ? calendrier : nullptr);
    QVERIFY2(ecoute.reussie, qPrintable(ecoute.erreur));
    QStringList entendues;
    for (const BancMicro::Arrivee &a : ecoute.arrivees)
        entendues << TexteDeReponse(a.reponse);
    QVERIFY2(entendues.isEmpty(), qPrintable(entendues.join(QLatin1Char(' '))));
}

TestMicroServeur::Lecture
TestMicroServeur::LireEnRejouant(EntreeMicro &entree,
                                 const Rendu &rendu,
                                 const QStringList &attendues,
                                 const std::function<QStringList(const BancMicro::Ecoute &)> &lire)
{
    Lecture lecture;
    for (int essai = 0; essai < 4; ++essai) {
        const BancMicro::Ecoute ecoute = BancMicro::Jouer(m_serveur, entree, rendu);
        if (!ecoute.reussie)
            return {{}, 0, ecoute.erreur};
        lecture.lues = lire(ecoute);
        lecture.trous = int(ecoute.trous.size());
        if (lecture.lues == attendues || lecture.trous == 0)
            break;
        qInfo("The player left %d gaps: the sequence is played again", lecture.trous);
    }
    if (lecture.lues != attendues) {
        lecture.erreur = QStringLiteral("%1 (%2 gaps)")
                                 .arg(lecture.lues.join(QLatin1Char(' ')))
                                 .arg(lecture.trous);
    }
    return lecture;
}

void TestMicroServeur::lesNotesAltereesJoueesSontJustes()
{
    // Fa♯4, Si♭4, Ré♭4 and Ré♯4 written; F♯4, B♭4, C♯4 and E♭4 played on a flute.
    const std::vector<std::pair<int, int>> ecrites = {{31, 1}, {34, -1}, {29, -1}, {29, 1}};
    ContenuAffichage contenu;
    std::vector<NoteJouee> jouees;
    for (const auto &[note, alteration] : ecrites) {
        EntreeAffichee e;
        e.mesure = 1;
        e.note = qint16(note);
        e.alteration = qint8(alteration);
        contenu.Ajouter(e);
        jouees.push_back({double(MidiSonnant(TypeDeCle::sol, NumeroNote(note), alteration)),
                          0.3 + 0.7 * double(jouees.size()),
                          0.5});
    }
    QCOMPARE(jouees[2].midi, 61.0);
    QCOMPARE(jouees[3].midi, 63.0);
    const Rendu rendu = Rendre(jouees, Timbre::flute, BancMicro::Frequence, 3.4);
    EntreeMicro entree;
    QString erreur;
    QVERIFY2(entree.Ouvrir(BancMicro::Micro, ModeMicro::instrument, 0, &erreur),
             qPrintable(erreur));
    int justes = 0;
    const Lecture lecture = LireEnRejouant(
            entree, rendu, {"Fa♯4", "Si♭4", "Ré♭4", "Ré♯4"}, [&](const BancMicro::Ecoute &ecoute) {
                Verificateur verificateur;
                verificateur.Commencer(TypeDeCle::sol);
                verificateur.NouvelAffichage(contenu, false, Horloge::now());
                QStringList lues;
                for (const BancMicro::Arrivee &a : ecoute.arrivees)
                    lues << TexteDeReponse(
                            verificateur.Repondre(a.reponse, false)->reponse.value());
                justes = verificateur.Bilan().justes;
                return lues;
            });
    QVERIFY2(lecture.erreur.isEmpty(), qPrintable(lecture.erreur));
    QCOMPARE(justes, 4);
}

// Each clef "Préférences…" offers, in a key with sharps or flats: the staff from its bottom line
// to its top one as the key alters it, two notes carrying an accidental against it, played
// detached by a recorded instrument whose range holds them. Every note is right, read as
// written.
namespace {
// The row of the grand staff, beside the clefs' own.
constexpr int GrandePortee = -1;
} // namespace

void TestMicroServeur::chaqueCleEtArmureJoueesSontJustes_data()
{
    QTest::addColumn<int>("cle"); // TypeDeCle, as the staff is written
    QTest::addColumn<int>("armure");
    QTest::addColumn<QString>("instrument");
    QTest::newRow("treble clef, 4 sharps, flute") << int(TypeDeCle::sol) << 4 << "flûte";
    QTest::newRow("treble clef, 7 flats, piano") << int(TypeDeCle::sol) << -7 << "piano";
    QTest::newRow("bass clef, 3 flats, trombone") << int(TypeDeCle::fa) << -3 << "trombone";
    QTest::newRow("alto clef, 2 sharps, clarinet") << int(TypeDeCle::ut3) << 2 << "clarinette";
    QTest::newRow("tenor clef, 5 flats, piano") << int(TypeDeCle::ut4) << -5 << "piano";
    QTest::newRow("octave treble clef, 6 sharps, guitar") << int(TypeDeCle::sol8) << 6 << "guitare";
    QTest::newRow("grand staff, 1 flat, piano") << GrandePortee << -1 << "piano";
    // Every other key once, in turn on each clef: MIDI plays every key on every clef, and what
    // the microphone adds is hearing the pitch.
    QTest::newRow("treble clef, C major, flute") << int(TypeDeCle::sol) << 0 << "flûte";
    QTest::newRow("bass clef, 7 sharps, trombone") << int(TypeDeCle::fa) << 7 << "trombone";
    QTest::newRow("bass clef, 5 sharps, piano") << int(TypeDeCle::fa) << 5 << "piano";
    QTest::newRow("alto clef, 4 flats, clarinet") << int(TypeDeCle::ut3) << -4 << "clarinette";
    QTest::newRow("tenor clef, 1 sharp, trombone") << int(TypeDeCle::ut4) << 1 << "trombone";
    QTest::newRow("octave treble clef, 2 flats, guitar") << int(TypeDeCle::sol8) << -2 << "guitare";
    QTest::newRow("grand staff, 3 sharps, piano") << GrandePortee << 3 << "piano";
    QTest::newRow("grand staff, 6 flats, piano") << GrandePortee << -6 << "piano";
}

void TestMicroServeur::chaqueCleEtArmureJoueesSontJustes()
{
    QFETCH(int, cle);
    QFETCH(int, armure);
    QFETCH(QString, instrument);
    // The grand staff's notes go from one staff to the other, each written in its own clef.
    const bool piano = cle == GrandePortee;
    const TypeDeCle c = piano ? TypeDeCle::sol : TypeDeCle(cle);
    const auto cleDuPas = [&](int pas) {
        return piano && pas % 2 ? TypeDeCle::fa : c;
    };
    const Corpus::Instrument *joueur = Corpus::InstrumentNomme(instrument);
    QVERIFY(joueur);
    static Corpus::Synthetiseur synthe(Corpus::Police::fluid);
    if (!synthe.Pret())
        QSKIP(qPrintable(synthe.Erreur()));

    ContenuAffichage contenu;
    std::vector<Corpus::NoteCorpus> jouees;
    QStringList ecrites;
    std::vector<TypeDeCle> cles;
    for (int pas = 0; pas <= 8; ++pas) {
        const TypeDeCle cleDeLaNote = cleDuPas(pas);
        cles.push_back(cleDeLaNote);
        const auto note = NumeroNote(NumeroLigneDuBasDe(cleDeLaNote) + pas);
        int alteration = AlterationDeLArmure(armure, note);
        if (pas == 2 || pas == 6) // a natural against the key, or a sharp or a flat
            alteration = alteration != 0 ? 0 : (pas == 2 ? 1 : -1);
        EntreeAffichee e;
        e.mesure = 1;
        e.note = qint16(note);
        e.alteration = qint8(alteration);
        if (piano)
            e.cle = cleDeLaNote;
        contenu.Ajouter(e);
        ecrites << TexteSonnant(cleDeLaNote, note, alteration);
        Corpus::NoteCorpus n;
        n.midi = MidiSonnant(cleDeLaNote, note, alteration);
        QVERIFY2(n.midi >= joueur->bas && n.midi <= joueur->haut, qPrintable(ecrites.last()));
        n.debut = 0.4 + 0.5 * pas;
        n.duree = 0.3;
        jouees.push_back(n);
    }
    const Rendu rendu = synthe.Jouer(*joueur, jouees);
    EntreeMicro entree;
    QString erreur;
    QVERIFY2(entree.Ouvrir(BancMicro::Micro, ModeMicro::instrument, 0, &erreur),
             qPrintable(erreur));
    // Each answer read as the checker reads it against the display.
    int justes = 0;
    const Lecture lecture
            = LireEnRejouant(entree, rendu, ecrites, [&](const BancMicro::Ecoute &ecoute) {
                  Verificateur verificateur;
                  verificateur.Commencer(c);
                  verificateur.NouvelAffichage(contenu, false, Horloge::now());
                  QStringList lues;
                  for (const BancMicro::Arrivee &a : ecoute.arrivees) {
                      const auto verdict = verificateur.Repondre(a.reponse, false);
                      const TypeDeCle lue
                              = verdict->indice >= 0 ? cles[size_t(verdict->indice)] : c;
                      lues << TexteDeReponse(verdict->reponse.value(), lue);
                  }
                  justes = verificateur.Bilan().justes;
                  return lues;
              });
    QVERIFY2(lecture.erreur.isEmpty(), qPrintable(lecture.erreur));
    QCOMPARE(justes, int(ecrites.size()));
}

void TestMicroServeur::uneEntreeAbsenteEstDiteEnFrancais()
{
    EntreeMicro entree;
    QString erreur;
    QVERIFY(!entree.Ouvrir(QStringLiteral("absente"), ModeMicro::voix, 0, &erreur));
    QCOMPARE(erreur,
             QStringLiteral(
                     "L’entrée audio «\u00a0absente\u00a0» est introuvable\u00a0: branchez-la, ou "
                     "choisissez-en une autre dans «\u00a0Préférences…\u00a0»."));
    QVERIFY(!entree.Ouverte());
    // The right one still opens afterwards.
    QVERIFY2(entree.Ouvrir(BancMicro::Micro, ModeMicro::voix, 0, &erreur), qPrintable(erreur));
    QVERIFY(entree.Ouverte());
}

// "Tester" listens with the settings shown and writes the note heard; hiding stops it.
void TestMicroServeur::leTesteurMontreLaNote()
{
    TesteurMicro testeur;
    testeur.setSource(BancMicro::Micro);
    testeur.setTransposition(2); // a clarinet in Si♭
    testeur.show();
    auto *bouton = testeur.findChild<QPushButton *>(QStringLiteral("testerMicro"));
    auto *niveau = testeur.findChild<QProgressBar *>(QStringLiteral("niveauMicro"));
    QVERIFY(bouton && niveau);

    QTest::mouseClick(bouton, Qt::LeftButton);
    QVERIFY(testeur.EnTest());
    QCOMPARE(bouton->text(), QStringLiteral("Arrêter"));
    int niveauMax = 0;
    QObject::connect(niveau, &QProgressBar::valueChanged, &testeur, [&niveauMax](int v) {
        niveauMax = std::max(niveauMax, v);
    });

    EntreeMicro sourd;
    const Rendu la = Rendre({{69, 0.3, 0.6}}, Timbre::flute, BancMicro::Frequence, 1.2);
    const BancMicro::Ecoute ecoute = BancMicro::Jouer(m_serveur, sourd, la);
    QVERIFY2(ecoute.reussie, qPrintable(ecoute.erreur));
    // The sounding note follows, with its deviation from La = 440 Hz.
    QVERIFY2(testeur.TexteAffiche().startsWith(QStringLiteral("Si4 (son réel\u00a0: La4, ")),
             qPrintable(testeur.TexteAffiche()));
    QVERIFY2(niveauMax > 40, qPrintable(QString::number(niveauMax))); // the tone peaks at -10 dB

    testeur.hide();
    QVERIFY(!testeur.EnTest());
    QCOMPARE(bouton->text(), QStringLiteral("Tester"));
    QCOMPARE(niveau->value(), 0);
}

// The settings widget lists the inputs and gives back what it was given.
void TestMicroServeur::lesReglagesGardentLeChoix()
{
    ReglagesMicro reglages;
    auto *entrees = reglages.findChild<QComboBox *>(QStringLiteral("entreeMicro"));
    QVERIFY(entrees);

    Extras extras;
    extras.Micro = BancMicro::Micro;
    extras.MicroMode = ModeMicro::voix;
    extras.Transposition = 9;
    reglages.Charger(extras);
    Extras relu;
    reglages.Appliquer(relu);
    QCOMPARE(relu.Micro, extras.Micro);
    QCOMPARE(relu.MicroMode, extras.MicroMode);
    QCOMPARE(relu.Transposition, extras.Transposition);
    QCOMPARE(entrees->itemData(0).toString(), QString()); // "entrée par défaut"
    QCOMPARE(entrees->itemText(1), QStringLiteral("micro (par défaut)"));

    // An input unplugged since, and a transposition of no listed instrument, are kept.
    extras.Micro = QStringLiteral("usb-disparu");
    extras.Transposition = 5;
    reglages.Charger(extras);
    reglages.Appliquer(relu);
    QCOMPARE(relu.Micro, QStringLiteral("usb-disparu"));
    QCOMPARE(relu.Transposition, 5);
    QCOMPARE(entrees->currentText(), QStringLiteral("usb-disparu (absente)"));
}

QTEST_MAIN(TestMicroServeur)
#include "tst_microserveur.moc"
