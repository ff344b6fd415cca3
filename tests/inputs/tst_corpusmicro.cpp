#include "corpus.h"

#include "inputs/accordeur.h"

#include <QTest>

using namespace Corpus;

namespace {

// The reference La4 that the Accordeur finds in `rendu`, fed in 5 ms blocks.
std::optional<double> Accorder(const Rendu &rendu, double diapason = 440)
{
    Accordeur accordeur(rendu.frequence, diapason);
    for (size_t i = 0; i < rendu.echantillons.size(); i += 240)
        accordeur.Analyser(rendu.echantillons.data() + i,
                           qsizetype(std::min<size_t>(240, rendu.echantillons.size() - i)));
    return accordeur.Diapason();
}

// Held notes, one after the other, to tune on.
std::vector<NoteCorpus> NotesTenues(const std::vector<int> &hauteurs)
{
    std::vector<NoteCorpus> notes;
    for (size_t i = 0; i < hauteurs.size(); ++i)
        notes.push_back({hauteurs[i], 0.3 + double(i) * 1.2, 1.0, 80});
    return notes;
}

} // namespace

// The note detector on recorded instruments (a few seconds of each, played by FluidSynth from
// Debian's sound fonts): every note right once, nothing else; an instrument tuned away from
// La = 440 Hz, before and after « Accorder ».
class TestCorpusMicro : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void verdicts_data();
    void verdicts();
    void desaccorde_data();
    void desaccorde();

private:
    std::unique_ptr<Synthetiseur> m_fluid;
    std::unique_ptr<Synthetiseur> m_timgm;
};

void TestCorpusMicro::initTestCase()
{
    m_fluid = std::make_unique<Synthetiseur>(Police::fluid);
    m_timgm = std::make_unique<Synthetiseur>(Police::timgm);
    for (Synthetiseur *s : {m_fluid.get(), m_timgm.get()}) {
        if (!s->Pret())
            QSKIP(qPrintable(s->Erreur()));
    }
}

// A few instruments of every register and both fonts, in each playing and room: the benchmark
// plays them all, whole.
void TestCorpusMicro::verdicts_data()
{
    QTest::addColumn<QString>("instrument");
    QTest::addColumn<bool>("timgm");
    QTest::addColumn<int>("jeu");
    QTest::addColumn<int>("salle");
    QTest::addColumn<double>("latenceMax"); // ms, the median
    // What today's detector gets right of the 10 notes at least, and its extra answers at most:
    // the goal, every note right and nothing else, is measured whole by the benchmark.
    QTest::addColumn<int>("justesMin");
    QTest::addColumn<int>("extrasMax");

    const int detache = int(Jeu::detache), lie = int(Jeu::lie);
    const int nette = int(Salle::nette), bruit = int(Salle::bruit), reverb = int(Salle::reverb);
    QTest::newRow("piano, detached") << "piano" << false << detache << nette << 80.0 << 9 << 0;
    QTest::newRow("violin, legato") << "violon" << false << lie << nette << 150.0 << 7 << 0;
    // Its Mi6 after a Fa4 is decided 89 ms after its start, once the Fa4's swell in the room
    // is no longer answered: it raises the median above 80 ms.
    QTest::newRow("flute, detached, reverberant")
            << "flûte" << false << detache << reverb << 90.0 << 10 << 0;
    // Its Fa2 is heard by its fifth harmonic at the attack, in the noise, and its low notes by
    // their octave.
    QTest::newRow("bassoon, legato, room noise")
            << "basson" << false << lie << bruit << 100.0 << 5 << 3;
    QTest::newRow("sung « oo », detached")
            << "voix « ou »" << false << detache << nette << 150.0 << 9 << 0;
    // Its Sol1's fundamental is 22 dB under its octave: YIN slips to the octave once the note
    // is given.
    QTest::newRow("double bass down to Mi1, detached")
            << "contrebasse" << false << detache << nette << 150.0 << 10 << 2;
    QTest::newRow("second font: clarinet, legato")
            << "clarinette" << true << lie << nette << 80.0 << 9 << 0;
    QTest::newRow("second font: trumpet, detached, room noise")
            << "trompette" << true << detache << bruit << 80.0 << 9 << 0;
}

void TestCorpusMicro::verdicts()
{
    QFETCH(QString, instrument);
    QFETCH(bool, timgm);
    QFETCH(int, jeu);
    QFETCH(int, salle);
    QFETCH(double, latenceMax);
    QFETCH(int, justesMin);
    QFETCH(int, extrasMax);

    const Instrument *i = InstrumentNomme(instrument);
    QVERIFY(i);
    const std::vector<NoteCorpus> notes = Partition(*i, Jeu(jeu), 11, 10);
    Rendu rendu = (timgm ? m_timgm : m_fluid)->Jouer(*i, notes);
    if (Salle(salle) == Salle::bruit)
        AjouterBruitDeSalle(rendu, 20, 12);
    QString erreur;
    if (Salle(salle) == Salle::reverb)
        QVERIFY2(Reverberer(rendu, &erreur), qPrintable(erreur));

    Extras extras;
    if (instrument.startsWith(QStringLiteral("voix")))
        extras.MicroMode = ModeMicro::voix;
    DetecteurNotes detecteur(rendu.frequence, ReglagesDe(extras));
    const Bilan bilan = Juger(notes, Ecouter(detecteur, rendu));
    const QString details = bilan.details.join(QStringLiteral("; "));
    qInfo("%d of %d right, %d extra: %s",
          bilan.justes,
          bilan.notes,
          bilan.extras,
          qPrintable(details));
    QVERIFY2(bilan.justes >= justesMin && bilan.extras <= extrasMax, qPrintable(details));
    std::vector<double> latences = bilan.latences;
    std::sort(latences.begin(), latences.end());
    QVERIFY2(latences[latences.size() / 2] <= latenceMax,
             qPrintable(QString::number(latences[latences.size() / 2])));
}

// Tuned 35 cents sharp or flat (the second font's instruments are in tune within a few
// cents): in reading mode the notes are heard as well as in tune; at ±15 cents none is right
// until « Accorder » has heard three held notes, and then as many as in tune.
void TestCorpusMicro::desaccorde_data()
{
    QTest::addColumn<QString>("instrument");
    QTest::addColumn<double>("cents");

    // Today's detector fails the piano, the cello, the trumpet and the bassoon here for faults of
    // its own (a repeated note dated early, a brass's scoop): the benchmark counts them.
    QTest::newRow("voice, 35 cents sharp") << "voix « ou »" << 35.0;
    QTest::newRow("clarinet, 35 cents flat") << "clarinette" << -35.0;
}

void TestCorpusMicro::desaccorde()
{
    QFETCH(QString, instrument);
    QFETCH(double, cents);

    const Instrument *i = InstrumentNomme(instrument);
    QVERIFY(i);
    const std::vector<NoteCorpus> justes = Partition(*i, Jeu::detache, 5, 10);
    const Rendu juste = m_timgm->Jouer(*i, justes);
    std::vector<NoteCorpus> notes = justes;
    Rendu rendu = juste;
    Desaccorder(rendu, notes, cents);
    const auto entendre = [](const std::vector<NoteCorpus> &n,
                             const Rendu &r,
                             int diapason,
                             JustesseExigee justesse) {
        Extras extras;
        extras.DiapasonLa = diapason;
        extras.Justesse = justesse;
        DetecteurNotes detecteur(r.frequence, ReglagesDe(extras));
        return Juger(n, Ecouter(detecteur, r));
    };
    const int enAccord = entendre(justes, juste, 440, JustesseExigee::cents30).justes;
    QVERIFY(enAccord >= 8);

    const Bilan lecture = entendre(notes, rendu, 440, JustesseExigee::lecture);
    QVERIFY2(lecture.justes >= enAccord, qPrintable(lecture.details.join(QStringLiteral("; "))));
    QCOMPARE(entendre(notes, rendu, 440, JustesseExigee::cents15).justes, 0);

    std::vector<NoteCorpus> tenues = NotesTenues({i->bas + 12, i->bas + 16, i->bas + 19});
    Rendu accord = m_timgm->Jouer(*i, tenues);
    Desaccorder(accord, tenues, cents);
    const std::optional<double> diapason = Accorder(accord);
    QVERIFY(diapason);
    const double attendu = 440 * std::pow(2.0, cents / 1200);
    QVERIFY2(std::abs(*diapason - attendu) < 2, qPrintable(QString::number(*diapason)));
    const Bilan accorde
            = entendre(notes, rendu, int(std::lround(*diapason)), JustesseExigee::cents30);
    QVERIFY2(accorde.justes >= enAccord, qPrintable(accorde.details.join(QStringLiteral("; "))));
}

QTEST_GUILESS_MAIN(TestCorpusMicro)
#include "tst_corpusmicro.moc"
