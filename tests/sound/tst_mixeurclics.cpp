/*
 * Checks the click arithmetic and mixing with no sound server or audio device. A cadence and a
 * sample rate give a schedule of exact click frames; the schedule, a click sound, two gains and a
 * sample format give a mixer, whose bytes are pulled on demand and compared with values worked out
 * by hand. The mixer remembers its frame position, so each pull continues where the last one ended
 * and a fresh comparison needs a fresh mixer. Other cases cover reading and converting sound
 * files, whether a click was audible between two instants, and handing the listening state from
 * one thread to another.
 */
#include "sound/calendrierclics.h"
#include "sound/metronomeintegre.h"
#include "sound/mixeurclics.h"
#include "sound/sonclic.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A mono click whose samples tell their place: 0.1, 0.2, …
SonClic Rampe(int trames, int taux)
{
    // Built as rate, channel count, then interleaved samples. Keep `trames` at 10 or fewer for
    // samples within full scale: the eleventh would be 1.1.
    SonClic son{taux, 1, {}};
    for (int i = 0; i < trames; ++i)
        son.echantillons.push_back(0.1f * float(i + 1));
    return son;
}

// Reads the bytes as native floats, so it only suits a mixer made with QAudioFormat::Float. A
// trailing part of a float is dropped by the integer division.
std::vector<float> Flottants(const QByteArray &octets)
{
    std::vector<float> valeurs(std::size_t(octets.size()) / sizeof(float));
    // Copied rather than cast, since a byte array promises neither the type nor the alignment of a
    // float.
    std::memcpy(valeurs.data(), octets.constData(), valeurs.size() * sizeof(float));
    return valeurs;
}

// Pulls up to `trames` more frames and moves the mixer on by what it wrote. The buffer starts
// uninitialized, so it is cut to the count returned and no stray bytes reach a comparison.
QByteArray Produire(MixeurClics &mixeur, qint64 trames)
{
    QByteArray octets(trames * mixeur.OctetsParTrame(), Qt::Uninitialized);
    const qint64 ecrits = mixeur.Produire(octets.data(), octets.size());
    octets.truncate(ecrits);
    return octets;
}

// Writes a sound file with libsndfile; `format` as SF_FORMAT_WAV | SF_FORMAT_PCM_16, etc.
bool EcrireSon(const QString &chemin, int format, const SonClic &son)
{
    // Zeroed first, because only three of the fields are filled in below.
    SF_INFO info{};
    info.samplerate = son.taux;
    info.channels = son.canaux;
    info.format = format;
    SNDFILE *fichier = sf_open(QFile::encodeName(chemin).constData(), SFM_WRITE, &info);
    if (!fichier)
        return false;
    // Counts in frames, not samples: three stereo frames are six floats and return 3, which is why
    // the result is compared with Trames().
    const sf_count_t ecrites = sf_writef_float(fichier, son.echantillons.data(), son.Trames());
    // Closed before returning, so that the file is complete when a test reads it back.
    sf_close(fichier);
    return ecrites == son.Trames();
}

// Counts sign changes over the frames [debut, fin). Frames index the samples directly, so the
// sound must be mono and `fin` must not pass its end. A pure tone gives two crossings per period.
int PassagesParZero(const SonClic &son, qint64 debut, qint64 fin)
{
    int passages = 0;
    for (qint64 t = debut + 1; t < fin; ++t) {
        // Zero counts as positive, so -0.1, 0, 0.1 is one crossing and not two.
        if ((son.echantillons[t - 1] < 0) != (son.echantillons[t] < 0))
            ++passages;
    }
    return passages;
}

} // namespace

// Qt Test runs the slots in the order declared and calls a `_data` slot to fill the table of the
// slot it is named after. The class has no members: each case builds its own schedule and mixer,
// so the cases can be reordered or run alone.
class TestMixeurClics : public QObject
{
    Q_OBJECT

private slots:
    void clicsAuxTramesExactes_data();
    void clicsAuxTramesExactes();
    void premierClicDesLaTrame();
    void accentsSurLesAffichages_data();
    void accentsSurLesAffichages();
    void clicPlusLongQueLaPeriodeSeSuperpose();
    void decoupageQuelconqueMemesEchantillons_data();
    void decoupageQuelconqueMemesEchantillons();
    void formatsDeSortieEtSaturation_data();
    void formatsDeSortieEtSaturation();
    void clicDixMilleExactementPlaceDansLeFlux();
    void gainsDeLAccent_data();
    void gainsDeLAccent();
    void canauxEtTauxAdaptes();
    void lectureDesFichiersSon();
    void clicEntenduEntreDeuxInstants_data();
    void clicEntenduEntreDeuxInstants();
    void ecouteAtomiqueJamaisDechiree();
};

void TestMixeurClics::clicsAuxTramesExactes_data()
{
    QTest::addColumn<int>("taux");
    QTest::addColumn<int>("periode");
    QTest::addColumn<int>("topsMetronome");
    QTest::addColumn<qint64>("clic");
    QTest::addColumn<qint64>("trame");

    // Click k sounds on tick 1 + k × topsMetronome, at round(tick × P × taux / 1000).
    QTest::newRow("44.1 kHz, 250 ms, first") << 44100 << 250 << 1 << qint64(0) << qint64(11025);
    // Click 1 is on tick 2: 2 × 250 × 48 = 24000.
    QTest::newRow("48 kHz, 250 ms, second") << 48000 << 250 << 1 << qint64(1) << qint64(24000);
    QTest::newRow("44.1 kHz, 333 ms: 14685.3") << 44100 << 333 << 1 << qint64(0) << qint64(14685);
    // 5 × 44.1 = 220.5, which must give 221.
    QTest::newRow("44.1 kHz, 5 ms: half a frame rounds up")
            << 44100 << 5 << 1 << qint64(0) << qint64(221);
    // 10001 × 14685.3 = 146867685.3. Adding up periods already rounded to 14685 frames would land
    // 3000 frames early, so the rounding has to be done once, on the total.
    QTest::newRow("44.1 kHz, 333 ms, click 10 000: no drift")
            << 44100 << 333 << 1 << qint64(10000) << qint64(146867685);
    // 437 ms is exactly 20976 frames at 48 kHz, so 10001 × 20976 has nothing to round.
    QTest::newRow("48 kHz, 437 ms, click 10 000")
            << 48000 << 437 << 1 << qint64(10000) << qint64(209780976);
    // A click every 3 ticks of 333 ms: click 10 000 on tick 30 001.
    QTest::newRow("44.1 kHz, every 3 ticks, click 10 000")
            << 44100 << 333 << 3 << qint64(10000) << qint64(440573685);
}

void TestMixeurClics::clicsAuxTramesExactes()
{
    QFETCH(int, taux);
    QFETCH(int, periode);
    QFETCH(int, topsMetronome);
    QFETCH(qint64, clic);
    QFETCH(qint64, trame);

    // The display interval, last in the cadence, stays at 1: it decides accents, not where a click
    // falls.
    const CalendrierClics calendrier({periode, topsMetronome, 1}, taux);
    QCOMPARE(calendrier.TrameDuClic(clic), trame);
    // The stream time of the tick is exact too, in whole milliseconds.
    QCOMPARE(calendrier.TempsDuTop(calendrier.TopDuClic(clic)),
             std::chrono::milliseconds((1 + clic * topsMetronome) * periode));
}

void TestMixeurClics::premierClicDesLaTrame()
{
    // Around every click start, and far into the run, the answer is the first click that
    // starts at the frame or after it.
    for (const int taux : {44100, 48000}) {
        for (const Cadence cadence : {Cadence{333, 1, 1}, Cadence{250, 4, 1}, Cadence{7, 1, 3}}) {
            const CalendrierClics calendrier(cadence, taux);
            for (const qint64 k : {qint64(0), qint64(1), qint64(2), qint64(977), qint64(10000)}) {
                const qint64 debut = calendrier.TrameDuClic(k);
                // The start frame itself still belongs to click k; one frame later the answer is k
                // + 1. With 333 ms at 44.1 kHz, click 0 starts at 14685: frames 14684 and 14685
                // give 0, frame 14686 gives 1.
                for (const qint64 ecart : {qint64(-1), qint64(0), qint64(1)}) {
                    const qint64 attendu = ecart > 0 ? k + 1 : k;
                    QCOMPARE(calendrier.PremierClicDesLa(debut + ecart), attendu);
                }
            }
            // Far before the stream begins the answer stays at click 0 and never goes negative.
            QCOMPARE(calendrier.PremierClicDesLa(-1000000), 0);
        }
    }
}

void TestMixeurClics::accentsSurLesAffichages_data()
{
    QTest::addColumn<Cadence>("cadence");
    QTest::addColumn<QList<bool>>("accents"); // clicks 0 to 8

    // Clicks fall on ticks 1, 2, 3… and displays on ticks 1, 5 and 9, which are clicks 0, 4 and 8.
    QTest::newRow("display every 4 clicks")
            << Cadence{500, 1, 4}
            << QList<bool>{true, false, false, false, true, false, false, false, true};
    // Here clicks fall on ticks 1, 5, 9… and every tick has a display, so no click is without one.
    QTest::newRow("click every 4 displays") << Cadence{500, 4, 1} << QList<bool>(9, true);
    QTest::newRow("one each tick") << Cadence{1000, 1, 1} << QList<bool>(9, true);
    QTest::newRow("display every 3 clicks")
            << Cadence{500, 1, 3}
            << QList<bool>{true, false, false, true, false, false, true, false, false};
}

void TestMixeurClics::accentsSurLesAffichages()
{
    QFETCH(Cadence, cadence);
    QFETCH(QList<bool>, accents);

    // At 1000 Hz a frame lasts one millisecond, so frame numbers read as milliseconds.
    const CalendrierClics calendrier(cadence, 1000);
    for (qint64 k = 0; k < accents.size(); ++k)
        QCOMPARE(calendrier.ClicAccentue(k), accents[k]);

    // In the stream: the accented clicks are twice as loud as the others.
    MixeurClics mixeur(calendrier, Rampe(1, 1000), {0.25f, 0.5f}, QAudioFormat::Float);
    // Long enough for nine clicks in the sparsest cadence: with a click every 4 ticks, click 8 is
    // on tick 33, frame 16500 of 18000.
    const std::vector<float> flux = Flottants(Produire(mixeur, 9 * 4 * cadence.periodeMs));
    for (qint64 k = 0; k < accents.size(); ++k) {
        const qint64 debut = calendrier.TrameDuClic(k);
        // The click is a single sample of 0.1, so the gains 0.25 and 0.5 leave 0.025 and 0.05.
        QCOMPARE(flux[std::size_t(debut)], accents[k] ? 0.05f : 0.025f);
        // Catches a click that starts a frame early. The index is valid because click 0 waits for
        // tick 1, a whole period into the stream.
        QCOMPARE(flux[std::size_t(debut - 1)], 0.0f);
    }
}

void TestMixeurClics::clicPlusLongQueLaPeriodeSeSuperpose()
{
    // 1 frame per millisecond, a tick every 3 ms, a click of 5 frames: every click overlaps
    // the next, and each one is heard whole.
    const CalendrierClics calendrier({3, 1, 1}, 1000);
    const SonClic clic = Rampe(5, 1000);
    // The empty braces take the default gains, which leave the samples at their own level, as the
    // sums expected below require.
    MixeurClics mixeur(calendrier, clic, {}, QAudioFormat::Float);
    const std::vector<float> flux = Flottants(Produire(mixeur, 40));

    std::vector<float> attendu(40, 0.0f);
    // The expected stream is a plain sum of every click, laid down from frames 3, 6, 9… The click
    // starting at 39 is cut after its first frame by the end of the buffer.
    for (int debut = 3; debut < 40; debut += 3) {
        for (int i = 0; i < 5 && debut + i < 40; ++i)
            attendu[std::size_t(debut + i)] += clic.echantillons[std::size_t(i)];
    }
    QCOMPARE(flux.size(), attendu.size());
    // Both sides are shifted by 1 because qFuzzyCompare is relative and of little use around zero,
    // where the silent frames lie.
    for (std::size_t t = 0; t < flux.size(); ++t)
        QVERIFY2(qFuzzyCompare(1 + flux[t], 1 + attendu[t]), qPrintable(QString::number(t)));
    // Frame 7 hears the fifth frame of click 0 (from 3) and the second of click 1 (from 6).
    QCOMPARE(flux[7], clic.echantillons[4] + clic.echantillons[1]);
}

void TestMixeurClics::decoupageQuelconqueMemesEchantillons_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("Int16") << int(QAudioFormat::Int16);
    QTest::newRow("Float") << int(QAudioFormat::Float);
    QTest::newRow("UInt8") << int(QAudioFormat::UInt8);
}

// The same second of sound is produced in one call and then in random pieces, and must match byte
// for byte. This holds only if the mixer carries its position and the clicks still sounding from
// one call to the next.
void TestMixeurClics::decoupageQuelconqueMemesEchantillons()
{
    QFETCH(int, format);

    // A stereo click longer than the mixer's blocks and than the period (44.1 kHz, 33 ms).
    SonClic clic{44100, 2, {}};
    // 3000 frames last about 68 ms against a period of 33 ms, so up to three clicks sound at once.
    // The two channels differ, so a piece resumed on the wrong channel would show.
    for (int i = 0; i < 3000; ++i) {
        clic.echantillons.push_back(std::sin(0.05f * float(i)) * 0.4f);
        clic.echantillons.push_back(std::cos(0.03f * float(i)) * 0.3f);
    }
    // A display every 2 ticks accents every other click, so the choice of gain must survive the
    // cuts as well.
    const CalendrierClics calendrier({33, 1, 2}, 44100);
    const auto f = QAudioFormat::SampleFormat(format);
    const qint64 total = 44100; // one second

    MixeurClics dUnCoup(calendrier, clic, {0.5f, 1.0f}, f);
    const QByteArray reference = Produire(dUnCoup, total);
    QCOMPARE(reference.size(), total * dUnCoup.OctetsParTrame());

    MixeurClics enMorceaux(calendrier, clic, {0.5f, 1.0f}, f);
    const int parTrame = enMorceaux.OctetsParTrame();
    QByteArray morceaux;
    // A fixed seed, so that a failure comes back with the same cuts.
    QRandomGenerator hasard(20240517);
    while (morceaux.size() < reference.size()) {
        // Any size the output may ask for, a part of a frame included: only whole frames are
        // written, and the rest is asked for again.
        const qint64 voulu
                = std::min<qint64>(hasard.bounded(1, 5000), reference.size() - morceaux.size());
        QByteArray morceau(voulu, Qt::Uninitialized);
        const qint64 ecrits = enMorceaux.Produire(morceau.data(), voulu);
        // For stereo Int16 a frame is 4 bytes: a request for 4999 writes 4996, and one for 3
        // writes nothing and leaves the position alone.
        QCOMPARE(ecrits, voulu / parTrame * parTrame);
        // Only the bytes written are kept; the tail of the piece is uninitialized.
        morceaux += morceau.left(ecrits);
    }
    QCOMPARE(enMorceaux.Position(), total);
    QVERIFY(morceaux == reference);
}

void TestMixeurClics::formatsDeSortieEtSaturation_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("silence");
    QTest::addColumn<QByteArray>("sature");

    const qint16 max16 = 32767;
    // A float cannot hold this value: the nearest one is 2147483648, one past the limit. Scaling
    // 1.0 to Int32 therefore needs a bound at the integer maximum.
    const qint32 max32 = 2147483647;
    const float un = 1.0f;
    // Unsigned samples rest at their midpoint, so silence is 128 and not 0.
    QTest::newRow("UInt8") << int(QAudioFormat::UInt8) << QByteArray(1, char(128))
                           << QByteArray(1, char(255));
    // The expected bytes are copied from a native integer, so they follow the byte order of the
    // machine running the test.
    QTest::newRow("Int16") << int(QAudioFormat::Int16) << QByteArray(2, 0)
                           << QByteArray(reinterpret_cast<const char *>(&max16), 2);
    QTest::newRow("Int32") << int(QAudioFormat::Int32) << QByteArray(4, 0)
                           << QByteArray(reinterpret_cast<const char *>(&max32), 4);
    QTest::newRow("Float") << int(QAudioFormat::Float) << QByteArray(4, 0)
                           << QByteArray(reinterpret_cast<const char *>(&un), 4);
}

void TestMixeurClics::formatsDeSortieEtSaturation()
{
    QFETCH(int, format);
    QFETCH(QByteArray, silence);
    QFETCH(QByteArray, sature);

    // Two overlapping clicks of 0.8 add up to 1.6: the output holds full scale, it does not
    // wrap around.
    const CalendrierClics calendrier({1, 1, 1}, 1000);
    // One click starts on each frame from frame 1 and lasts two frames: frame 1 holds 0.8 alone,
    // frame 2 holds 0.8 + 0.8.
    MixeurClics mixeur(
            calendrier, SonClic{1000, 1, {0.8f, 0.8f}}, {}, QAudioFormat::SampleFormat(format));
    const QByteArray flux = Produire(mixeur, 3);
    // The output is mono, so the size of one silent sample is also the size of a frame, and frame
    // t starts at byte t × n.
    const qsizetype n = silence.size();
    QCOMPARE(flux.mid(0, n), silence); // frame 0: before the first click
    QCOMPARE(flux.mid(2 * n, n), sature);
}

void TestMixeurClics::clicDixMilleExactementPlaceDansLeFlux()
{
    // 44.1 kHz, 333 ms: no click falls on a whole frame count, and 10 000 of them span more
    // than 150 million frames. The stream is produced as the output would ask for it.
    const CalendrierClics calendrier({333, 1, 1}, 44100);
    MixeurClics mixeur(calendrier, SonClic{44100, 1, {0.5f}}, {}, QAudioFormat::Float);
    // Tick 10001 at 14685.3 frames per tick, rounded.
    const qint64 cible = 146867685;
    QByteArray tampon(4096 * mixeur.OctetsParTrame(), Qt::Uninitialized);
    while (mixeur.Position() < cible - 2048) {
        // The last block is shortened so that the loop stops exactly 2048 frames before the
        // target, which puts the click at index 2048 of the window examined.
        const qint64 trames = std::min<qint64>(4096, cible - 2048 - mixeur.Position());
        mixeur.Produire(tampon.data(), trames * mixeur.OctetsParTrame());
    }
    // Read before the next call, which moves the position.
    const qint64 debut = mixeur.Position();
    const std::vector<float> flux = Flottants(Produire(mixeur, 4096));
    // Clicks are some 14685 frames apart, so a window of 4096 can hold only this one; every other
    // frame must be silent.
    for (qint64 t = 0; t < qint64(flux.size()); ++t)
        QCOMPARE(flux[std::size_t(t)], debut + t == cible ? 0.5f : 0.0f);
}

void TestMixeurClics::gainsDeLAccent_data()
{
    QTest::addColumn<float>("crete");
    QTest::addColumn<bool>("accent");
    QTest::addColumn<float>("normal");
    QTest::addColumn<float>("fort");

    QTest::newRow("no accent: the sound as it is") << 0.62f << false << 1.0f << 1.0f;
    // Doubling 0.3 gives 0.6, which fits, so the ordinary clicks keep their level.
    QTest::newRow("quiet sound: accent doubled") << 0.3f << true << 1.0f << 2.0f;
    // Doubling 0.8 would give 1.6. The ordinary clicks drop to 0.8 × 0.625 = 0.5 instead, and the
    // accent reaches 0.8 × 1.25 = 1.0, still twice as loud.
    QTest::newRow("loud sound: accent at full scale") << 0.8f << true << 0.625f << 1.25f;
    // A peak of zero must give finite gains, though no factor can bring it to full scale.
    QTest::newRow("silent sound") << 0.0f << true << 1.0f << 2.0f;
}

void TestMixeurClics::gainsDeLAccent()
{
    QFETCH(float, crete);
    QFETCH(bool, accent);
    QFETCH(float, normal);
    QFETCH(float, fort);

    const GainsClic gains = GainsDeLAccent(crete, accent);
    QCOMPARE(gains.normal, normal);
    QCOMPARE(gains.accent, fort);
    QVERIFY(crete * gains.accent <= 1.0f);
}

void TestMixeurClics::canauxEtTauxAdaptes()
{
    const SonClic mono{44100, 1, {0.5f, -0.25f}};
    const SonClic stereo = AdapterSonClic(mono, 44100, 2);
    QCOMPARE(stereo.echantillons, (std::vector<float>{0.5f, 0.5f, -0.25f, -0.25f}));
    const SonClic trois{44100, 3, {0.2f, 0.4f, 0.9f}};
    // Going down to mono averages the channels: (0.2 + 0.4 + 0.9) / 3 = 0.5. Going from three to
    // two keeps the first two as they are, and going up from stereo leaves the added channels
    // silent.
    QVERIFY(qFuzzyCompare(AdapterSonClic(trois, 44100, 1).echantillons[0], 0.5f));
    QCOMPARE(AdapterSonClic(trois, 44100, 2).echantillons, (std::vector<float>{0.2f, 0.4f}));
    QCOMPARE(AdapterSonClic(SonClic{44100, 2, {0.2f, 0.4f}}, 44100, 4).echantillons,
             (std::vector<float>{0.2f, 0.4f, 0.0f, 0.0f}));

    // 10 ms of silence, then 100 ms of a 1 kHz tone, from 44.1 to 48 kHz: the same length in
    // time, the same pitch, and the tone starts where it did.
    SonClic son{44100, 1, std::vector<float>(441, 0.0f)};
    for (int i = 0; i < 4410; ++i)
        son.echantillons.push_back(0.5f * std::sin(2 * float(M_PI) * 1000 * float(i) / 44100));
    const SonClic converti = AdapterSonClic(son, 48000, 1);
    QCOMPARE(converti.taux, 48000);
    // 441 + 4410 = 4851 frames at 44.1 kHz last 110 ms, which is 5280 frames at 48 kHz.
    QVERIFY2(std::abs(converti.Trames() - 5280) <= 2,
             qPrintable(QString::number(converti.Trames())));
    qint64 attaque = 0;
    // The tone passes 0.05 within about a frame of its start, so this finds the end of the
    // silence: 441 frames become 480.
    while (std::abs(converti.echantillons[std::size_t(attaque)]) < 0.05f)
        ++attaque;
    QVERIFY2(std::abs(attaque - 480) <= 3, qPrintable(QString::number(attaque)));
    // 80 ms of 1 kHz within the tone: 160 crossings.
    const int passages = PassagesParZero(converti, 960, 960 + 3840);
    QVERIFY2(std::abs(passages - 160) <= 1, qPrintable(QString::number(passages)));
}

void TestMixeurClics::lectureDesFichiersSon()
{
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    QString erreur;

    const auto clic = LireSonClic(QStringLiteral(SON_METRONOME), &erreur);
    QVERIFY2(clic, qPrintable(erreur));
    QCOMPARE(clic->taux, 44100);
    QCOMPARE(clic->canaux, 1);
    QCOMPARE(clic->Trames(), 1323);
    // A peak above 0.5 cannot be doubled within full scale, so this sound takes the reduced gains
    // when accented.
    QVERIFY(Crete(*clic) > 0.5f && Crete(*clic) < 1.0f);

    const QString absent = dossier.filePath(QStringLiteral("absent.wav"));
    QVERIFY(!LireSonClic(absent, &erreur));
    QCOMPARE(erreur, QStringLiteral("Le son du métronome « %1 » est introuvable.").arg(absent));

    const QString illisible = QStringLiteral("Le son du métronome « %1 » n'a pas pu être lu : "
                                             "ce n'est pas un fichier son reconnu.");
    const QString texte = dossier.filePath(QStringLiteral("texte.wav"));
    QFile f(texte);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("RIFF, mais pas vraiment un son.");
    // Closed at once, so that the text is on disk before it is read as a sound.
    f.close();
    const QString vide = dossier.filePath(QStringLiteral("vide.wav"));
    // The temporary QFile creates the file and closes it at the end of the statement, leaving it
    // empty.
    QVERIFY(QFile(vide).open(QIODevice::WriteOnly));
    // All three exist, so the message is about their content and not about a missing file; the
    // directory is treated like the others.
    for (const QString &chemin : {texte, vide, dossier.path()}) {
        QVERIFY2(!LireSonClic(chemin, &erreur), qPrintable(chemin));
        QCOMPARE(erreur, illisible.arg(chemin));
    }

    // A float file with values no integer can hold: silence there, and full scale beyond it,
    // so that mixing and converting stay finite (the fuzzer found 1e38 turned into infinities
    // by the averaging of channels).
    const QString flottant = dossier.filePath(QStringLiteral("flottant.wav"));
    // Three stereo frames: NaN and infinity sit beside ordinary samples, and the last pair would
    // overflow a float when added, since 3e38 + 3e38 is above its maximum of about 3.4e38.
    const SonClic etrange{48000, 2, {0.5f, NAN, INFINITY, -0.25f, 3e38f, 3e38f}};
    QVERIFY(EcrireSon(flottant, SF_FORMAT_WAV | SF_FORMAT_FLOAT, etrange));
    const auto lu = LireSonClic(flottant, &erreur);
    QVERIFY2(lu, qPrintable(erreur));
    QCOMPARE(lu->canaux, 2);
    QCOMPARE(lu->echantillons, (std::vector<float>{0.5f, 0.0f, 0.0f, -0.25f, 1.0f, 1.0f}));
    // Goes through both the averaging to mono and the change of rate, where one bad sample could
    // spread to its neighbours.
    for (const float e : AdapterSonClic(*lu, 44100, 1).echantillons)
        QVERIFY(std::isfinite(e));

    // A long piece chosen by mistake is cut.
    const QString long_ = dossier.filePath(QStringLiteral("long.wav"));
    QVERIFY(EcrireSon(long_,
                      SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                      SonClic{8000, 1, std::vector<float>(8000 * 12, 0.1f)}));
    const auto coupe = LireSonClic(long_, &erreur);
    QVERIFY2(coupe, qPrintable(erreur));
    // The file lasts 12 s, so this shows a cut only while DureeMaxSonClicSecondes is below 12;
    // raise the length written above along with the constant.
    QCOMPARE(coupe->Trames(), qint64(8000) * DureeMaxSonClicSecondes);
}

void TestMixeurClics::clicEntenduEntreDeuxInstants_data()
{
    QTest::addColumn<int>("debutMs");
    QTest::addColumn<int>("finMs");
    QTest::addColumn<bool>("entendu");

    // Clicks of 30 ms at 250, 500, 750 ms of stream time, which is heard from 1000 ms on.
    QTest::newRow("before the first click") << 1000 << 1249 << false;
    QTest::newRow("across its start") << 1245 << 1251 << true;
    QTest::newRow("within it") << 1260 << 1270 << true;
    // A click heard from 1250 covers the 30 frames up to 1279. An interval reduced to one instant
    // is valid.
    QTest::newRow("its last frame") << 1279 << 1279 << true;
    QTest::newRow("between two clicks") << 1281 << 1499 << false;
    // Neither end is inside the click heard from 1500 to 1529, so looking only at the two ends
    // would miss it.
    QTest::newRow("spanning a whole click") << 1400 << 1600 << true;
    // Both instants are inside a click, yet an interval that ends before it starts contains
    // nothing.
    QTest::newRow("reversed interval") << 1270 << 1260 << false;
}

void TestMixeurClics::clicEntenduEntreDeuxInstants()
{
    QFETCH(int, debutMs);
    QFETCH(int, finMs);
    QFETCH(bool, entendu);

    const CalendrierClics calendrier({250, 1, 1}, 1000);
    const Instant zero = Horloge::now();
    // Read 400 ms of stream time at 1400 ms: stream time 0 was heard at 1000 ms.
    const RepereEcoute repere{zero + 1400ms, 400ms};
    // Stream time 250 is 150 ms before the reference point, so it was heard at 1400 - 150 = 1250
    // ms.
    QCOMPARE(InstantEntendu(repere, 250ms), zero + 1250ms);
    const auto instant = [zero](int ms) {
        return zero + std::chrono::milliseconds(ms);
    };
    // The click length is given in frames; at 1000 Hz, 30 frames are 30 ms.
    QCOMPARE(ClicEntendu(calendrier, 30, repere, instant(debutMs), instant(finMs)), entendu);
}

void TestMixeurClics::ecouteAtomiqueJamaisDechiree()
{
    // A writer publishes states whose every field holds the same number; a reader on another
    // thread must never see two numbers at once.
    EcouteAtomique ecoute;
    // Published before the thread starts, so that a reader arriving first finds a consistent state
    // of zeros.
    ecoute.Ecrire({true, {0, 0, 0}, 0, 0, {Instant(), TempsFlux(0)}});
    std::atomic<bool> fini{false};
    std::thread ecrivain([&] {
        for (int i = 1; i <= 200000; ++i) {
            EcouteAtomique::Etat etat{
                    true, {i, i, i}, i, i, {Instant(std::chrono::nanoseconds(i)), TempsFlux(i)}};
            ecoute.Ecrire(etat);
        }
        fini = true;
    });
    int lectures = 0;
    bool coherent = true;
    // The second condition guarantees one read even if the writer has finished before this loop
    // begins.
    while (!fini || lectures == 0) {
        const EcouteAtomique::Etat e = ecoute.Lire();
        const qint64 i = e.taux;
        // The result is accumulated rather than checked here: a failing QVERIFY returns at once,
        // and destroying a thread not yet joined ends the program.
        coherent = coherent && e.cadence.periodeMs == i && e.cadence.topsMetronome == i
                   && e.cadence.topsAffichage == i && e.dureeClic == i
                   && e.repere.instant.time_since_epoch().count() == i
                   && e.repere.temps.count() == i;
        ++lectures;
    }
    ecrivain.join();
    QVERIFY(coherent);
    // Once the writer is done, the last state published is the one that stays.
    QCOMPARE(ecoute.Lire().taux, 200000);
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestMixeurClics)
#include "tst_mixeurclics.moc"
