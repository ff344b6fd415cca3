#include "inputs/detecteurnotes.h"
#include "sound/notejuste.h"
#include "sound/synthenote.h"

#include <QtTest>

#include <vector>

// The right note's synthesizer on buffers, no device: the pitch asked for is the pitch heard,
// and the note ends at a known frame whatever the instrument's own release.
class TestSynthNote : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void laHauteurDemandeeSonne_data();
    void laHauteurDemandeeSonne();
    void laNoteFinitAUneTrameConnue();
};

namespace {

constexpr int Taux = 48000;

// `trames` frames in blocks of 480, as a stream asks for them; mono, the left channel.
std::vector<float> Rendre(SynthNote &synthe, qint64 trames, qint64 *fin = nullptr)
{
    std::vector<float> mono;
    std::vector<float> bloc(480 * SynthNote::Canaux);
    for (qint64 fait = 0; fait < trames; fait += 480) {
        if (synthe.Rendre(bloc.data(), 480).fini && fin)
            *fin = fait + 480;
        for (int i = 0; i < 480; ++i)
            mono.push_back(bloc[std::size_t(i * SynthNote::Canaux)]);
    }
    return mono;
}

} // namespace

void TestSynthNote::initTestCase()
{
    if (SynthNote::CheminDePolice().isEmpty())
        QSKIP("fluid-soundfont-gm is not installed");
}

void TestSynthNote::laHauteurDemandeeSonne_data()
{
    QTest::addColumn<int>("programme");
    QTest::addColumn<int>("midi");
    // The bass clef's bottom line, middle C, the treble clef's lines and beyond.
    QTest::newRow("piano Sol2") << 0 << 43;
    QTest::newRow("piano Do4") << 0 << 60;
    QTest::newRow("violoncelle Sol2") << 42 << 43;
    QTest::newRow("guitare Mi3") << 24 << 52;
    QTest::newRow("clarinette Ré4") << 71 << 62;
    QTest::newRow("flûte Mi5") << 73 << 76;
    QTest::newRow("trompette Sol4") << 56 << 67;
}

void TestSynthNote::laHauteurDemandeeSonne()
{
    QFETCH(int, programme);
    QFETCH(int, midi);
    SynthNote synthe;
    QString erreur;
    QVERIFY2(synthe.Charger(programme, Taux, &erreur), qPrintable(erreur));
    synthe.Demander(midi);
    const std::vector<float> son = Rendre(synthe, Taux * 3 / 2);
    const float crete = std::abs(*std::max_element(
            son.begin(), son.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }));
    QVERIFY2(crete < 1.0f, qPrintable(QString::number(crete))); // never clipped

    DetecteurNotes detecteur(Taux);
    std::vector<int> entendues;
    detecteur.Analyser(son.data(), qsizetype(son.size()), Instant{}, [&](const NoteEntendue &n) {
        entendues.push_back(n.midi);
    });
    QCOMPARE(entendues, std::vector<int>{midi});
}

void TestSynthNote::laNoteFinitAUneTrameConnue()
{
    SynthNote synthe;
    QString erreur;
    QVERIFY2(synthe.Charger(0, Taux, &erreur), qPrintable(erreur));
    // Two notes: the second, asked for while the first sounds, replaces it and ends on time.
    synthe.Demander(60);
    Rendre(synthe, Taux / 5);
    synthe.Demander(67);
    qint64 fin = -1;
    const std::vector<float> son = Rendre(synthe, Taux * 2, &fin);
    const qint64 duree = (NoteJuste::Tenue + NoteJuste::Extinction).count() * Taux / 1000;
    QCOMPARE(fin, duree - duree % 480 + (duree % 480 ? 480 : 0));

    // It sounds, loud and unclipped, until its fade; then nothing at all.
    float crete = 0;
    for (qint64 i = 0; i < duree / 2; ++i)
        crete = std::max(crete, std::abs(son[std::size_t(i)]));
    QVERIFY2(crete > 0.1f && crete < 1.0f, qPrintable(QString::number(crete)));
    for (qint64 i = duree; i < qint64(son.size()); ++i)
        QCOMPARE(son[std::size_t(i)], 0.0f);
}

QTEST_GUILESS_MAIN(TestSynthNote)
#include "tst_synthenote.moc"
