#include <QFile>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstdlib>

// The click shipped with the program: a clean, short tick that any player accepts.
class TestSonMetronome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headerIsPlainPcm();
    void waveformIsAShortDecayingBurstWithoutClipping();

private:
    QByteArray octets;
    QList<qint16> echantillons;
};

namespace {

quint32 Lire32(const QByteArray &octets, int position)
{
    return qFromLittleEndian<quint32>(octets.constData() + position);
}

quint16 Lire16(const QByteArray &octets, int position)
{
    return qFromLittleEndian<quint16>(octets.constData() + position);
}

int Crete(const QList<qint16> &echantillons, qsizetype debut, qsizetype nombre)
{
    int crete = 0;
    for (qsizetype n = debut; n < debut + nombre && n < echantillons.size(); ++n)
        crete = std::max(crete, std::abs(int(echantillons[n])));
    return crete;
}

} // namespace

void TestSonMetronome::initTestCase()
{
    QFile fichier(QStringLiteral(SON_METRONOME));
    QVERIFY2(fichier.open(QIODevice::ReadOnly), SON_METRONOME);
    octets = fichier.readAll();
    QVERIFY(octets.size() > 44);
    for (int position = 44; position + 1 < octets.size(); position += 2)
        echantillons.append(static_cast<qint16>(Lire16(octets, position)));
}

void TestSonMetronome::headerIsPlainPcm()
{
    QCOMPARE(octets.left(4), QByteArray("RIFF"));
    QCOMPARE(Lire32(octets, 4), quint32(octets.size() - 8));
    QCOMPARE(octets.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(Lire32(octets, 16), 16u);    // format chunk size
    QCOMPARE(Lire16(octets, 20), 1);      // PCM
    QCOMPARE(Lire16(octets, 22), 1);      // mono
    QCOMPARE(Lire32(octets, 24), 44100u); // sample rate
    QCOMPARE(Lire32(octets, 28), 88200u); // bytes per second
    QCOMPARE(Lire16(octets, 32), 2);      // bytes per frame
    QCOMPARE(Lire16(octets, 34), 16);     // bits per sample
    QCOMPARE(octets.mid(36, 4), QByteArray("data"));
    QCOMPARE(Lire32(octets, 40), quint32(octets.size() - 44));
}

void TestSonMetronome::waveformIsAShortDecayingBurstWithoutClipping()
{
    const qsizetype n = echantillons.size();
    // 20 to 50 ms: long enough to be heard, short enough for fast tempi.
    QVERIFY2(n >= 882 && n <= 2205, qPrintable(QString::number(n)));

    const int crete = Crete(echantillons, 0, n);
    QVERIFY2(crete > 8000 && crete < 32000, qPrintable(QString::number(crete)));

    // Starts and ends at silence, so neither edge pops.
    QVERIFY(std::abs(int(echantillons.first())) < 100);
    QVERIFY(std::abs(int(echantillons.last())) < 100);
    QVERIFY(Crete(echantillons, 0, 4) < crete / 4);

    // Loud in the first milliseconds, then falling off.
    const qsizetype quart = n / 4;
    QVERIFY(Crete(echantillons, 0, quart) == crete);
    QVERIFY(Crete(echantillons, quart, quart) < crete / 2);
    QVERIFY(Crete(echantillons, 3 * quart, n - 3 * quart) < crete / 10);

    // A pitch between 1.5 and 2 kHz, from its zero crossings.
    int passages = 0;
    for (qsizetype i = 1; i < n; ++i) {
        if ((echantillons[i - 1] < 0) != (echantillons[i] < 0))
            ++passages;
    }
    const double hauteur = passages / 2.0 / (n / 44100.0);
    QVERIFY2(hauteur > 1500 && hauteur < 2000, qPrintable(QString::number(hauteur)));
}

QTEST_GUILESS_MAIN(TestSonMetronome)
#include "tst_sonmetronome.moc"
