/*
 * Feeds hand-written bytes, port lists and numbers to three pieces of the MIDI input and compares
 * what comes out with values worked out by hand. The packets of a row go in order through one
 * analyser, whose callback gathers the notes as bytes that a single comparison can check. Port
 * choice is tested as a plain function from a list and a wanted name to an index. The queue is
 * first filled and emptied on one thread, where every result is predictable, then shared by a
 * producer and a consumer thread. No step depends on an earlier test, since each builds its own
 * objects.
 */
#include "commun/filesansverrou.h"
#include "inputs/midianalyseur.h"
#include "inputs/midiports.h"

#include <QTest>

#include <thread>

using Paquets = QList<QByteArray>;
using Ports = QList<PortMidi>;

// What a MIDI input receives, without a MIDI system: the bytes as RtMidi delivers them, the
// names of the ports it lists, the queue that takes notes to the main thread.
class TestMidiAnalyseur : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the `_data` slot of the same name and runs it once per row, so
    // renaming one means renaming the other.
    void seulesLesTouchesEnfonceesSontDesNotes_data();
    void seulesLesTouchesEnfonceesSontDesNotes();
    void rienNEstLuAuDelaDuPaquet();
    void portChoisiParSonNom_data();
    void portChoisiParSonNom();
    void fileGardeLOrdreEtRefuseQuandPleine();
};

namespace {

// Takes ints because a status byte such as 0x90 does not fit a signed char and would be refused as
// narrowing inside braces; the cast keeps its eight bits.
QByteArray Octets(std::initializer_list<int> octets)
{
    QByteArray b;
    for (int o : octets)
        b.append(char(o));
    return b;
}

// Each note as three bytes: number, velocity, channel.
QByteArray Lire(const Paquets &paquets)
{
    // One analyser serves all the packets of a row, so that a running status or an open system
    // exclusive can reach the next packet; a new one per call keeps rows independent.
    AnalyseurMidi analyseur;
    QByteArray notes;
    for (const QByteArray &p : paquets) {
        analyseur.LirePaquet(reinterpret_cast<const quint8 *>(p.constData()),
                             std::size_t(p.size()),
                             [&](const NoteMidi &n) {
                                 notes.append(char(n.note));
                                 notes.append(char(n.velocite));
                                 notes.append(char(n.canal));
                             });
    }
    return notes;
}

} // namespace

void TestMidiAnalyseur::seulesLesTouchesEnfonceesSontDesNotes_data()
{
    QTest::addColumn<Paquets>("paquets");
    QTest::addColumn<QByteArray>("notes");

    QTest::newRow("note-on") << Paquets{Octets({0x90, 60, 100})} << Octets({60, 100, 0});
    // The low four bits of the status are the channel counted from 0: 0x9F gives 15, which
    // musicians call channel 16.
    QTest::newRow("channel 16, softest, lowest and highest keys")
            << Paquets{Octets({0x9F, 0, 1, 127, 127})} << Octets({0, 1, 15, 127, 127, 15});
    QTest::newRow("velocity 0 is a note-off") << Paquets{Octets({0x90, 60, 0})} << QByteArray();
    QTest::newRow("note-off") << Paquets{Octets({0x80, 60, 64})} << QByteArray();
    QTest::newRow("chord in running status") << Paquets{Octets({0x90, 60, 100, 64, 90, 67, 80})}
                                             << Octets({60, 100, 0, 64, 90, 0, 67, 80, 0});
    // After 0x90 the data go in pairs: 60 100 is a note, 60 0 a release that yields nothing, 62 50
    // a note again.
    QTest::newRow("running status: a key released between two")
            << Paquets{Octets({0x90, 60, 100, 60, 0, 62, 50})} << Octets({60, 100, 0, 62, 50, 0});
    QTest::newRow("running status carries on to the next packet")
            << Paquets{Octets({0x90, 60, 100}), Octets({62, 100})}
            << Octets({60, 100, 0, 62, 100, 0});
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other messages
    // here two; 64 127 is a second controller message in running status.
    QTest::newRow("controller, program change, pressures, pitch bend, then a note")
            << Paquets{Octets({0xB0,
                               7,
                               100,
                               64,
                               127,
                               0xC0,
                               5,
                               0xD0,
                               64,
                               0xA0,
                               60,
                               10,
                               0xE0,
                               0,
                               64,
                               0x90,
                               60,
                               100})}
            << Octets({60, 100, 0});
    // 60 100 is read as controller 60 set to 100, since the status still in force is 0xB0.
    QTest::newRow("running status of a controller is no note")
            << Paquets{Octets({0xB0, 7, 100, 60, 100})} << QByteArray();
    // Real-time bytes may fall between the bytes of a message: key 60 must still be held when 0xFE
    // has passed.
    QTest::newRow("clock and active sensing inside a note-on")
            << Paquets{Octets({0x90, 0xF8, 60, 0xFE, 100})} << Octets({60, 100, 0});
    QTest::newRow("real-time bytes keep the running status")
            << Paquets{Octets({0x90, 60, 100, 0xF8, 0xFA, 0xFF, 62, 100})}
            << Octets({60, 100, 0, 62, 100, 0});
    QTest::newRow("system exclusive holding note-like data")
            << Paquets{Octets({0xF0, 0x7E, 0x10, 60, 100, 0xF7})} << QByteArray();
    QTest::newRow("system exclusive cancels the running status")
            << Paquets{Octets({0x90, 60, 100, 0xF0, 1, 2, 0xF7, 62, 100})} << Octets({60, 100, 0});
    // 62 100 arrives in a packet of its own yet still belongs to the exclusive opened before it;
    // 64 100 follows its end with no status in force, so the next note is 65.
    QTest::newRow("system exclusive over three packets")
            << Paquets{Octets({0x90, 60, 100}),
                       Octets({0xF0, 1, 2}),
                       Octets({62, 100, 0xF7}),
                       Octets({64, 100, 0x90, 65, 100})}
            << Octets({60, 100, 0, 65, 100, 0});
    QTest::newRow("system exclusive cut short by a note-on")
            << Paquets{Octets({0xF0, 1, 2, 0x90, 60, 100})} << Octets({60, 100, 0});
    // 0xF2 takes 1 and 2 as its data and 0xF6 takes none; the pairs 62 100 and 65 100 then have no
    // status to belong to.
    QTest::newRow("song position and tune request cancel the running status")
            << Paquets{Octets({0x90, 60, 100, 0xF2, 1, 2, 62, 100, 0x90, 64, 100, 0xF6, 65, 100})}
            << Octets({60, 100, 0, 64, 100, 0});
    QTest::newRow("undefined system status cancels the running status")
            << Paquets{Octets({0x90, 60, 100, 0xF4, 62, 100})} << Octets({60, 100, 0});
    QTest::newRow("time code cut short, its data in the next packet")
            << Paquets{Octets({0x90, 60, 100, 0xF1}), Octets({62, 100})} << Octets({60, 100, 0});
    QTest::newRow("lone end of exclusive") << Paquets{Octets({0xF7, 60, 100})} << QByteArray();
    QTest::newRow("data without any status") << Paquets{Octets({60, 100, 62})} << QByteArray();
    QTest::newRow("note-on cut short") << Paquets{Octets({0x90, 60})} << QByteArray();
    QTest::newRow("note-on cut short, the next packet a new one")
            << Paquets{Octets({0x90, 60}), Octets({0x90, 62, 100})} << Octets({62, 100, 0});
    // The end of a packet drops the pending key 60 but keeps the status 0x90. Were the key kept
    // too, 64 would be taken as its velocity and the result would be 60, 64.
    QTest::newRow("note-on cut short, the next packet in running status")
            << Paquets{Octets({0x90, 60}), Octets({64, 100})} << Octets({64, 100, 0});
    QTest::newRow("note-on cut short by another status")
            << Paquets{Octets({0x90, 60, 0xB0, 7, 100})} << QByteArray();
    QTest::newRow("empty packets") << Paquets{QByteArray(), QByteArray()} << QByteArray();
}

void TestMidiAnalyseur::seulesLesTouchesEnfonceesSontDesNotes()
{
    QFETCH(Paquets, paquets);
    QFETCH(QByteArray, notes);
    QCOMPARE(Lire(paquets), notes);
}

void TestMidiAnalyseur::rienNEstLuAuDelaDuPaquet()
{
    // A note-on whose velocity lies just past the end of the packet.
    const quint8 octets[] = {0x90, 60, 100};
    AnalyseurMidi analyseur;
    int notes = 0;
    // With a length of 2 the velocity 100 is in memory but outside the packet; reading it would
    // count a note here.
    analyseur.LirePaquet(octets, 2, [&](const NoteMidi &) { ++notes; });
    QCOMPARE(notes, 0);
    analyseur.LirePaquet(octets, 3, [&](const NoteMidi &) { ++notes; });
    QCOMPARE(notes, 1);
}

void TestMidiAnalyseur::portChoisiParSonNom_data()
{
    QTest::addColumn<Ports>("ports");
    QTest::addColumn<QString>("voulu");
    // Index expected in `ports`, or -1 when no port is to be opened.
    QTest::addColumn<int>("choix");

    const PortMidi through{QStringLiteral("Midi Through:Midi Through Port-0 14:0")};
    const PortMidi clavier{QStringLiteral("Keystation 49:Keystation 49 MIDI 1 20:0")};
    const PortMidi jack{QStringLiteral("clavier-test:sortie"), SystemeMidi::jack};

    QTest::newRow("default: the first that is no Through port")
            << Ports{through, clavier, jack} << QString() << 1;
    QTest::newRow("default: neither ALSA's system client nor JACK's hardware bridge")
            << Ports{{QStringLiteral("System:Timer 0:0")},
                     {QStringLiteral("system:midi_capture_1"), SystemeMidi::jack},
                     {QStringLiteral("a2j:Midi Through [14] (capture): Midi Through Port-0"),
                      SystemeMidi::jack},
                     jack}
            << QString() << 3;
    QTest::newRow("default: only system ports") << Ports{through} << QString() << -1;
    QTest::newRow("by name") << Ports{through, clavier, jack} << jack.nom << 2;
    QTest::newRow("by name, a system port chosen on purpose")
            << Ports{through, clavier} << through.nom << 0;
    // Without an exact match, the trailing ALSA numbers are left out of the comparison: 20:0 and
    // 24:0 name the same keyboard.
    QTest::newRow("plugged again under other ALSA numbers")
            << Ports{through, clavier} << QStringLiteral("Keystation 49:Keystation 49 MIDI 1 24:0")
            << 1;
    QTest::newRow("plugged again under another a2j number")
            << Ports{{QStringLiteral("a2j:Keystation [24] (capture): Keystation MIDI 1"),
                      SystemeMidi::jack}}
            << QStringLiteral("a2j:Keystation [20] (capture): Keystation MIDI 1") << 0;
    // Both names are equal once their numbers are dropped, so comparing that way first would
    // return 0 instead of 1.
    QTest::newRow("two alike keyboards: the full name first")
            << Ports{{QStringLiteral("Piano:Piano MIDI 1 20:0")},
                     {QStringLiteral("Piano:Piano MIDI 1 24:0")}}
            << QStringLiteral("Piano:Piano MIDI 1 24:0") << 1;
    // "MIDI 1" is a prefix of "MIDI 10": the names must match whole, not just at their start.
    QTest::newRow("another port of the same keyboard is not it")
            << Ports{{QStringLiteral("Piano:Piano MIDI 10 20:0")}}
            << QStringLiteral("Piano:Piano MIDI 1 20:0") << -1;
    // A wanted port that is absent is not replaced by another, though the JACK port listed here
    // would do as a default.
    QTest::newRow("gone") << Ports{through, jack} << clavier.nom << -1;
    QTest::newRow("nothing listed") << Ports{} << QString() << -1;
}

void TestMidiAnalyseur::portChoisiParSonNom()
{
    QFETCH(Ports, ports);
    QFETCH(QString, voulu);
    QFETCH(int, choix);
    QCOMPARE(ChoisirPort(ports, voulu), qsizetype(choix));
}

void TestMidiAnalyseur::fileGardeLOrdreEtRefuseQuandPleine()
{
    FileSansVerrou<int, 4> petite;
    for (int tour = 0; tour < 3; ++tour) { // the indices wrap around the cells
        for (int i = 0; i < 4; ++i)
            QVERIFY(petite.Pousser(tour * 10 + i));
        // A refused value must leave the queue untouched: 99 never shows among the four taken out
        // next.
        QVERIFY(!petite.Pousser(99));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(petite.Retirer(), std::optional<int>(tour * 10 + i));
        QVERIFY(!petite.Retirer());
    }

    // Across two threads, through a queue much smaller than what goes through it.
    constexpr int Nombre = 200000;
    FileSansVerrou<int, 64> file;
    std::thread producteur([&] {
        // `i` moves on only once its value is accepted, so a full queue delays a number but never
        // skips it.
        for (int i = 0; i < Nombre;) {
            if (file.Pousser(i))
                ++i;
            else
                std::this_thread::yield();
        }
    });
    int attendu = 0;
    // Order is noted in a flag and checked after the join: a failing QVERIFY returns at once, and
    // destroying a thread that is still joinable ends the program.
    bool enOrdre = true;
    while (attendu < Nombre) {
        if (const std::optional<int> v = file.Retirer()) {
            enOrdre = enOrdre && *v == attendu;
            ++attendu;
        } else {
            std::this_thread::yield();
        }
    }
    producteur.join();
    QVERIFY(enOrdre);
    QVERIFY(!file.Retirer());
}

// No application object is created, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestMidiAnalyseur)
#include "tst_midianalyseur.moc"
