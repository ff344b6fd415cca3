#include "../app/maison.h"
#include "app/conduite.h"
#include "commun/serveurjack.h"
#include "engine/tonalite.h"
#include "inputs/midientree.h"
#include "practice/verificateur.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

using Paquets = QList<QByteArray>;

// A keyboard as another program plays it: an RtMidi output port on JACK.
class ClavierDeTest
{
public:
    explicit ClavierDeTest(const char *client = "clavier-test")
        : m_sortie(RtMidi::UNIX_JACK, client)
    {
        m_sortie.openVirtualPort("sortie");
    }

    void Envoyer(const QByteArray &octets)
    {
        std::vector<unsigned char> message(octets.begin(), octets.end());
        m_sortie.sendMessage(&message);
    }

private:
    RtMidiOut m_sortie;
};

// The MIDI input on a JACK server of the test's own, played by an RtMidi client.
class TestMidiJack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void entreesListeesAvecLeursNoms();
    void clavierParDefautPasLePortThrough();
    void chaqueToucheEnfonceeEstUneReponse_data();
    void chaqueToucheEnfonceeEstUneReponse();
    void reponseDateeDeSonArrivee();
    void rafaleDeCentNotesEnDixMillisecondes();
    void clavierDebrancheEtRebranche();
    void clavierChoisiBrancheApres();
    void serveurArreteEtRedemarre();
    void uneClefDeFaJoueeCommeElleSonne();
    void laGrandePorteeJoueeCommeElleSonne_data();
    void laGrandePorteeJoueeCommeElleSonne();
    void lesNotesAltereesJoueesSontJustes_data();
    void lesNotesAltereesJoueesSontJustes();
    void sansClavierRienNeCommence();
    void chaqueNoteEcriteJoueeEstJuste_data();
    void chaqueNoteEcriteJoueeEstJuste();

private:
    // The answers that `paquets` bring, sent `ecart` apart and followed by a closing note;
    // what came is left in m_recues. A sequence that JACK spoilt with an xrun is played again,
    // and so is one that brought another number of answers than the `attendues` the test
    // expects: on a loaded machine JACK may drop a late client's cycle without an xrun. A
    // fault of the input shows at every playing, and the last one is returned.
    QStringList Jouer(const Paquets &paquets,
                      ClavierDeTest &clavier,
                      std::chrono::microseconds ecart = {},
                      qsizetype attendues = -1);
    QStringList Jouer(const Paquets &paquets, qsizetype attendues = 1)
    {
        return Jouer(paquets, *m_clavier, {}, attendues);
    }
    bool OuvrirSurLeClavier();
    // Plays the display's notes from the one still waited for, each as `midiDe` sounds it,
    // until the checker has `attendues` answers: again from the note still waited for when
    // JACK dropped some in a missed cycle.
    void JouerLAffichage(const Verificateur &verificateur,
                         int attendues,
                         const std::function<int(const NoteAttendue &)> &midiDe);

    ServeurJack m_serveur;
    std::optional<ClavierDeTest> m_leurre; // a Through port, listed before the keyboard
    std::optional<ClavierDeTest> m_clavier;
    EntreeMidi *m_entree = nullptr;
    QList<Reponse> m_recues;
    QList<Instant> m_emissions; // when each answer reached this thread
    // One run after another for the table of keys and clefs, in a home of its own.
    std::unique_ptr<QTemporaryDir> m_maison;
    std::unique_ptr<ConduiteExercice> m_conduite;
};

namespace {

const QString PortDuClavier = QStringLiteral("clavier-test:sortie");

QByteArray Octets(std::initializer_list<int> octets)
{
    QByteArray b;
    for (int o : octets)
        b.append(char(o));
    return b;
}

// MIDI 0, a key that no row plays: it closes each sequence, and JACK keeps the order.
const QByteArray MarqueDeFin = Octets({0x90, 0, 1});

// Whether the JACK server lists an output port of that name.
bool PortListe(const QString &nom)
{
    return ListerEntreesMidi().ports.contains(PortMidi{nom, SystemeMidi::jack});
}

bool EstLaMarque(const Reponse &r)
{
    return r.genre == Reponse::Genre::sonnant && r.valeur == 0;
}

// The pitch played as the treble clef writes it, or the key without a name.
QString Texte(const Reponse &jouee)
{
    const Reponse r = LueDansLaCle(jouee, TypeDeCle::sol);
    if (r.genre == Reponse::Genre::sansNom)
        return QStringLiteral("sans nom %1").arg(r.valeur);
    return TexteDeReponse(r);
}

int Repondues(const Verificateur &verificateur)
{
    return verificateur.Bilan().justes + verificateur.Bilan().fausses;
}

} // namespace

void TestMidiJack::initTestCase()
{
    if (!ServeurJack::Disponible())
        QSKIP("jackd is not installed (tools/dependances.sh installs jackd2)");
    QString erreur;
    // JACK's default period, 21 ms: a loaded machine misses fewer cycles than with short ones.
    QVERIFY2(m_serveur.Demarrer(1024, &erreur), qPrintable(erreur));
    m_leurre.emplace("Midi Through");
    m_clavier.emplace();
    m_entree = new EntreeMidi(this);
    connect(m_entree, &EntreeMidi::reponse, this, [this](const Reponse &r) {
        m_recues.append(r);
        m_emissions.append(Horloge::now());
    });
}

void TestMidiJack::init()
{
    m_recues.clear();
    m_emissions.clear();
}

bool TestMidiJack::OuvrirSurLeClavier()
{
    // As a run opens it: every test that plays connects for itself.
    Extras extras;
    extras.ClavierMidi = PortDuClavier;
    return m_entree->Ouvrir(extras, nullptr) && m_entree->Connectee()
           && m_entree->PortConnecte() == PortDuClavier;
}

void TestMidiJack::cleanupTestCase()
{
    m_conduite.reset();
    delete m_entree;
    m_clavier.reset();
    m_leurre.reset();
    m_serveur.Arreter();
}

void TestMidiJack::JouerLAffichage(const Verificateur &verificateur,
                                   int attendues,
                                   const std::function<int(const NoteAttendue &)> &midiDe)
{
    const NotesAttendues &notes = verificateur.Attendues();
    for (int essai = 0; essai < 5; ++essai) {
        const int xruns = m_serveur.XRuns();
        const auto prochaine = verificateur.Prochaine();
        for (int i = 0; prochaine && i < notes.nb; ++i) {
            if (notes.notes[i].indice >= prochaine->indice)
                m_clavier->Envoyer(Octets({0x90, midiDe(notes.notes[i]), 90}));
        }
        if (QTest::qWaitFor([&] { return Repondues(verificateur) == attendues; }, 5000)
            || m_serveur.XRuns() == xruns)
            return;
    }
}

QStringList TestMidiJack::Jouer(const Paquets &paquets,
                                ClavierDeTest &clavier,
                                std::chrono::microseconds ecart,
                                qsizetype attendues)
{
    // On a loaded machine the server or a client misses a cycle now and then, and JACK drops
    // that cycle's events: that is no fault of the input, the sequence is played again.
    bool arrivee = false;
    for (int essai = 0; essai < 10; ++essai) {
        m_recues.clear();
        m_emissions.clear();
        const int xruns = m_serveur.XRuns();
        const Instant debut = Horloge::now();
        for (qsizetype i = 0; i < paquets.size(); ++i) {
            clavier.Envoyer(paquets[i]);
            while (Horloge::now() < debut + ecart * (i + 1)) {
            }
        }
        clavier.Envoyer(MarqueDeFin);
        QElapsedTimer attente;
        attente.start();
        arrivee = QTest::qWaitFor(
                [&] {
                    return (!m_recues.isEmpty() && EstLaMarque(m_recues.last()))
                           || (m_serveur.XRuns() > xruns && attente.elapsed() > 1000);
                },
                essai < 4 ? 3000 : 10000);
        const bool complete = arrivee && (attendues < 0 || m_recues.size() == attendues + 1);
        if (m_serveur.XRuns() == xruns && (complete || essai >= 4))
            break;
        qInfo("JACK lost part of the sequence: it is played again");
    }
    if (!arrivee || m_recues.isEmpty() || !EstLaMarque(m_recues.last()))
        return {QStringLiteral("(the closing note never came)")};
    QStringList textes;
    for (qsizetype i = 0; i + 1 < m_recues.size(); ++i)
        textes << Texte(m_recues[i]);
    for (const Reponse &r : std::as_const(m_recues)) {
        if (r.entree != EntreeReponse::midi)
            textes << QStringLiteral("(an answer from another input)");
    }
    return textes;
}

void TestMidiJack::entreesListeesAvecLeursNoms()
{
    const EntreesMidi entrees = ListerEntreesMidi();
    QVERIFY(entrees.systemePresent);
    QVERIFY(entrees.message.isEmpty());
    const PortMidi clavier{PortDuClavier, SystemeMidi::jack};
    const PortMidi leurre{QStringLiteral("Midi Through:sortie"), SystemeMidi::jack};
    QVERIFY2(entrees.ports.contains(clavier) && entrees.ports.contains(leurre),
             qPrintable(QStringLiteral("listed: %1").arg(entrees.ports.size())));
    QVERIFY(entrees.ports.indexOf(leurre) < entrees.ports.indexOf(clavier));
}

void TestMidiJack::clavierParDefautPasLePortThrough()
{
    QVERIFY(m_entree->Connecter(QString()));
    QCOMPARE(m_entree->PortConnecte(), PortDuClavier);
    QCOMPARE(m_serveur.Connexions(PortDuClavier).size(), 1);
    QVERIFY(m_serveur.Connexions(QStringLiteral("Midi Through:sortie")).isEmpty());
    QCOMPARE(Jouer({Octets({0x90, 60, 100})}), QStringList{QStringLiteral("Do4")});
}

void TestMidiJack::chaqueToucheEnfonceeEstUneReponse_data()
{
    QTest::addColumn<Paquets>("paquets");
    QTest::addColumn<QStringList>("reponses");

    QTest::newRow("notes of both staves")
            << Paquets{Octets({0x90, 60, 100}), Octets({0x90, 64, 80}), Octets({0x90, 43, 1})}
            << QStringList{"Do4", "Mi4", "Sol2"};
    QTest::newRow("wrong note, black key")
            << Paquets{Octets({0x90, 62, 100}), Octets({0x90, 61, 100})}
            << QStringList{"Ré4", "sans nom 61"};
    QTest::newRow("octave errors") << Paquets{Octets({0x90, 48, 100}), Octets({0x90, 72, 100})}
                                   << QStringList{"Do3", "Do5"};
    QTest::newRow("chord in one message") << Paquets{Octets({0x90, 60, 100, 64, 100, 67, 100})}
                                          << QStringList{"Do4", "Mi4", "Sol4"};
    QTest::newRow("chord as three messages, in the order played")
            << Paquets{Octets({0x90, 67, 100}), Octets({0x90, 60, 100}), Octets({0x90, 64, 100})}
            << QStringList{"Sol4", "Do4", "Mi4"};
    QTest::newRow("velocity 0 and note-off are no answers") << Paquets{Octets({0x90, 60, 100}),
                                                                       Octets({0x90, 60, 0}),
                                                                       Octets({0x80, 64, 64}),
                                                                       Octets({0x90, 64, 100})}
                                                            << QStringList{"Do4", "Mi4"};
    QTest::newRow("ends of the keyboard")
            << Paquets{Octets({0x90, 11, 100}), Octets({0x90, 12, 100}), Octets({0x90, 127, 100})}
            << QStringList{"sans nom 11", "Do0", "Sol9"};
    QTest::newRow("any channel") << Paquets{Octets({0x99, 60, 100})} << QStringList{"Do4"};
    QTest::newRow("junk between the notes") << Paquets{Octets({0xF0, 0x7E, 0x10, 60, 100, 0xF7}),
                                                       Octets({62, 100}),
                                                       Octets({0xB0, 7, 100}),
                                                       Octets({0xE0, 0, 64}),
                                                       Octets({0xF8}),
                                                       Octets({0xFE}),
                                                       Octets({0x90, 0xF8, 60, 100}),
                                                       Octets({0x90, 62}),
                                                       Octets({0xC0, 5}),
                                                       Octets({60, 100}),
                                                       Octets({0xF2, 1}),
                                                       Octets({0x90, 64, 100})}
                                            << QStringList{"Do4", "Mi4"};
}

void TestMidiJack::chaqueToucheEnfonceeEstUneReponse()
{
    QFETCH(Paquets, paquets);
    QFETCH(QStringList, reponses);
    QVERIFY(OuvrirSurLeClavier());
    QCOMPARE(Jouer(paquets, reponses.size()), reponses);
}

void TestMidiJack::reponseDateeDeSonArrivee()
{
    QVERIFY(OuvrirSurLeClavier());
    const Instant avant = Horloge::now();
    QCOMPARE(Jouer({Octets({0x90, 60, 100})}), QStringList{"Do4"});
    QVERIFY(m_recues[0].instant > avant);
    QVERIFY(m_recues[0].instant <= m_emissions[0]);
    QVERIFY(m_recues[0].instant <= m_recues[1].instant); // the closing note came after
}

void TestMidiJack::rafaleDeCentNotesEnDixMillisecondes()
{
    QVERIFY(OuvrirSurLeClavier());
    // MIDI 21 to 120, white and black keys, 100 µs apart.
    Paquets rafale;
    QStringList attendues;
    for (int midi = 21; midi <= 120; ++midi) {
        rafale << Octets({0x90, midi, 100});
        attendues << Texte(ReponseDeMidi(midi, EntreeReponse::midi, Instant{}));
    }
    QCOMPARE(Jouer(rafale, *m_clavier, std::chrono::microseconds(100), attendues.size()),
             attendues);
    QCOMPARE(m_entree->NotesPerdues(), quint64(0));
}

void TestMidiJack::clavierDebrancheEtRebranche()
{
    QVERIFY(m_entree->Connecter(PortDuClavier));

    // Gone: no answer, no error; found again at the next start of an exercise. The server has
    // told every client first, as it has long done when a learner next presses « Lancer »: a
    // client closed while libjack is still handling that news may crash inside libjack.
    m_clavier.reset();
    QTRY_VERIFY(!PortListe(PortDuClavier));
    QVERIFY(!m_entree->Verifier());
    QVERIFY(!m_entree->Connectee());
    QVERIFY(m_entree->PortConnecte().isEmpty());
    m_clavier.emplace();
    QVERIFY(m_serveur.Connexions(PortDuClavier).isEmpty());
    QVERIFY(m_entree->Verifier());
    QCOMPARE(m_entree->PortConnecte(), PortDuClavier);
    QCOMPARE(Jouer({Octets({0x90, 60, 100})}), QStringList{"Do4"});

    // Unplugged and plugged back between two exercises: the same name, no connection left.
    m_clavier.reset();
    QTRY_VERIFY(!PortListe(PortDuClavier));
    m_clavier.emplace();
    QVERIFY(m_serveur.Connexions(PortDuClavier).isEmpty());
    QVERIFY(m_entree->Verifier());
    QCOMPARE(m_serveur.Connexions(PortDuClavier).size(), 1);
    QCOMPARE(Jouer({Octets({0x90, 62, 100})}), QStringList{"Ré4"});
}

void TestMidiJack::clavierChoisiBrancheApres()
{
    const QString nom = QStringLiteral("piano-tardif:sortie");
    QVERIFY(!m_entree->Connecter(nom));
    QVERIFY(!m_entree->Connectee());
    {
        ClavierDeTest tardif("piano-tardif");
        QVERIFY(m_entree->Verifier());
        QCOMPARE(m_entree->PortConnecte(), nom);
        QCOMPARE(Jouer({Octets({0x90, 60, 100})}, tardif, {}, 1), QStringList{"Do4"});
        // Only the chosen keyboard answers: JACK delivers a note at the next cycle, 21 ms away.
        m_clavier->Envoyer(Octets({0x90, 62, 100}));
        QTest::qWait(100);
        QCOMPARE(Jouer({Octets({0x90, 64, 100})}, tardif, {}, 1), QStringList{"Mi4"});
    }
    m_entree->Deconnecter();
    QVERIFY(!m_entree->Verifier());
}

void TestMidiJack::serveurArreteEtRedemarre()
{
    QVERIFY(m_entree->Connecter(PortDuClavier));
    m_clavier.reset();
    m_leurre.reset();
    m_serveur.Arreter();

    QVERIFY(!m_entree->Verifier());
    const EntreesMidi entrees = ListerEntreesMidi();
    QVERIFY(entrees.ports.isEmpty());
    if (!QFileInfo::exists(QStringLiteral("/dev/snd/seq"))) {
        QVERIFY(!entrees.systemePresent);
        QCOMPARE(entrees.message, MessageDesEntrees(false, 0));
    }

    QString erreur;
    QVERIFY2(m_serveur.Demarrer(1024, &erreur), qPrintable(erreur));
    m_clavier.emplace();
    QVERIFY(m_entree->Verifier());
    QCOMPARE(Jouer({Octets({0x90, 60, 100})}), QStringList{"Do4"});
}

// A bass-clef exercise from its bottom line to middle C, played on the keyboard as it sounds:
// G2 (MIDI 43) to C4 (MIDI 60). Every note is right.
void TestMidiJack::lesNotesAltereesJoueesSontJustes_data()
{
    QTest::addColumn<bool>("fa");
    QTest::addColumn<bool>("naturelles"); // each note's natural is played instead
    QTest::newRow("treble clef") << false << false;
    QTest::newRow("bass clef") << true << false;
    QTest::newRow("treble clef, the naturals are wrong") << false << true;
}

void TestMidiJack::lesNotesAltereesJoueesSontJustes()
{
    QFETCH(bool, fa);
    QFETCH(bool, naturelles);
    const TypeDeCle cle = fa ? TypeDeCle::fa : TypeDeCle::sol;
    // One bar of sharps and flats, and the altered notes that a white key sounds (Mi♯, Do♭).
    const std::vector<std::pair<int, int>> notes
            = {{31, 1}, {32, -1}, {35, -1}, {36, 1}, {30, -1}, {30, 1}, {35, 1}, {36, -1}};
    ContenuAffichage contenu;
    Paquets paquets;
    for (const auto &[note, alteration] : notes) {
        EntreeAffichee e;
        e.mesure = 1;
        e.note = qint16(note);
        e.alteration = qint8(alteration);
        e.signe = alteration > 0 ? Signe::diese : Signe::bemol;
        contenu.Ajouter(e);
        const int midi = MidiSonnant(cle, NumeroNote(note), naturelles ? 0 : alteration);
        paquets << Octets({0x90, midi, 90});
    }
    QVERIFY(OuvrirSurLeClavier());
    Jouer(paquets, paquets.size());
    QCOMPARE(m_recues.size(), paquets.size() + 1); // and the closing note

    Verificateur verificateur;
    verificateur.Commencer(cle);
    verificateur.NouvelAffichage(contenu, false, Horloge::now());
    QStringList lues;
    for (qsizetype i = 0; i < paquets.size(); ++i) {
        const auto verdict = verificateur.Repondre(m_recues[i], false);
        QVERIFY(verdict);
        lues << TexteDeReponse(*verdict->reponse, cle);
    }
    const Score s = verificateur.Bilan();
    QCOMPARE(s.justes, naturelles ? 0 : int(notes.size()));
    QCOMPARE(s.fausses, naturelles ? int(notes.size()) : 0);
    if (!naturelles) {
        // Read as written, whatever key was played: Sol♭ though a F♯ key sounded.
        QStringList ecrites;
        for (const auto &[note, alteration] : notes)
            ecrites << TexteSonnant(cle, NumeroNote(note), alteration);
        QCOMPARE(lues, ecrites);
    }
}

void TestMidiJack::uneClefDeFaJoueeCommeElleSonne()
{
    QTemporaryDir maison;
    Habiter(maison.path());
    ConduiteExercice c;
    c.Creer(maison.path() + QLatin1Char('/'));
    Parametres &p = c.parametres();
    p.UseMetronome = false;
    p.Intervalle = 60000; // no display comes by itself
    p.MonTypeDeCle = TypeDeCle::fa;
    p.NoteBasse = 32; // the bottom line, « Sol4 » in the dialog
    p.NoteHaute = 42; // middle C, « Do6 » in the dialog
    p.NbNotesParmesure = 4;
    c.extras().Verif = Verification::midi;
    c.extras().ClavierMidi = PortDuClavier;
    c.exercice().setTailleImage(1920, 301);
    c.Preparer();
    QCOMPARE(c.Lancer(), QString());

    const Verificateur &verificateur = c.reponses().verificateur();
    std::set<int> jouees;
    int attendues = 0;
    for (int affichage = 0; affichage < 60 && jouees.size() < 11; ++affichage) {
        c.Timer1Timer();
        attendues += verificateur.Attendues().nb;
        JouerLAffichage(verificateur, attendues, [&jouees](const NoteAttendue &n) {
            const int midi = MidiSonnant(TypeDeCle::fa, n.note);
            jouees.insert(midi);
            return midi;
        });
        QCOMPARE(Repondues(verificateur), attendues);
    }
    QCOMPARE(jouees, std::set<int>({43, 45, 47, 48, 50, 52, 53, 55, 57, 59, 60}));
    const Score score = c.reponses().verificateur().Bilan();
    QCOMPARE(score.fausses, 0);
    QCOMPARE(score.justes, attendues);
    c.Stopper();
    c.reponses().journal().Attendre();
}

void TestMidiJack::laGrandePorteeJoueeCommeElleSonne_data()
{
    QTest::addColumn<int>("armure");
    QTest::addColumn<int>("alterations");
    QTest::newRow("C major") << 0 << int(NiveauAlterations::aucune);
    for (int armure = -Extras::ArmureMax; armure <= Extras::ArmureMax; ++armure) {
        QTest::addRow("%+d, frequent accidentals", armure)
                << armure << int(NiveauAlterations::frequentes);
    }
}

// Every note of both staves played as it sounds, each in its own staff's clef, is right.
void TestMidiJack::laGrandePorteeJoueeCommeElleSonne()
{
    QFETCH(int, armure);
    QFETCH(int, alterations);
    QTemporaryDir maison;
    Habiter(maison.path());
    ConduiteExercice c;
    c.Creer(maison.path() + QLatin1Char('/'));
    Parametres &p = c.parametres();
    p.UseMetronome = false;
    p.Intervalle = 60000; // no display comes by itself
    p.NbNotesParmesure = 4;
    c.extras().Verif = Verification::midi;
    c.extras().ClavierMidi = PortDuClavier;
    c.extras().Cle = CleChoisie::piano; // treble Do4 to Sol5, bass Sol2 to Do4
    c.extras().Armure = armure;
    c.extras().Alterations = NiveauAlterations(alterations);
    c.exercice().setTailleImage(1920, 500);
    c.Preparer();
    QCOMPARE(c.Lancer(), QString());

    const Verificateur &verificateur = c.reponses().verificateur();
    std::set<std::pair<int, int>> ecrites; // (clef, written note)
    int attendues = 0;
    for (int affichage = 0; affichage < 80 && ecrites.size() < 23; ++affichage) {
        c.Timer1Timer();
        const NotesAttendues &notes = verificateur.Attendues();
        attendues += notes.nb;
        for (int i = 0; i < notes.nb; ++i)
            QVERIFY(notes.notes[i].cle.has_value());
        JouerLAffichage(verificateur, attendues, [&ecrites](const NoteAttendue &n) {
            ecrites.insert({int(*n.cle), n.note});
            return MidiSonnant(*n.cle, n.note, n.alteration);
        });
        QCOMPARE(Repondues(verificateur), attendues);
    }
    // Both staves' every note: treble Do4 to Sol5 (12), bass Sol4 to Do6 as written (11).
    QCOMPARE(int(ecrites.size()), 23);
    const Score score = verificateur.Bilan();
    QCOMPARE(score.fausses, 0);
    QCOMPARE(score.justes, attendues);
    c.Stopper();
    c.reponses().journal().Attendre();
}

// The chosen keyboard is not there: the exercise does not start, and says why and what to do;
// asked to, it starts unchecked.
void TestMidiJack::sansClavierRienNeCommence()
{
    QTemporaryDir maison;
    Habiter(maison.path());
    ConduiteExercice c;
    c.Creer(maison.path() + QLatin1Char('/'));
    c.parametres().UseMetronome = false;
    c.extras().Verif = Verification::midi;
    c.extras().ClavierMidi = QStringLiteral("piano-absent:sortie");
    c.exercice().setTailleImage(1920, 301);
    c.Preparer();
    QCOMPARE(c.Lancer(),
             QStringLiteral("Aucun clavier MIDI n'est branché\u00a0: branchez-en un ou choisissez "
                            "le clavier de l'ordinateur dans Préférences."));
    QVERIFY(!c.EnCours());
    QVERIFY(!c.Timer1().isActive());
    QCOMPARE(c.Lancer(false), QString());
    QVERIFY(c.EnCours());
    QVERIFY(!c.reponses().Verifie());
    c.Stopper();
}

// Every clef "Préférences…" offers (the training parameters' own being either) in each of the
// 15 keys, with frequent accidentals: each note of the staff, from its bottom line to its top
// one, is drawn and played as it sounds, its key and accidentals included; every one is right.
// Then the naturals of a display are played: wrong exactly where the key or a sign alters them.
void TestMidiJack::chaqueNoteEcriteJoueeEstJuste_data()
{
    QTest::addColumn<int>("choisie");   // CleChoisie
    QTest::addColumn<int>("specifiee"); // TypeDeCle
    QTest::addColumn<int>("armure");
    QTest::addColumn<int>("basSonnant"); // what the bottom line sounds, from no helper
    // E4, G2, F3 (alto), D3 (tenor), E3 (an octave below the treble clef).
    const std::map<TypeDeCle, int> bas{{TypeDeCle::sol, 64},
                                       {TypeDeCle::fa, 43},
                                       {TypeDeCle::ut3, 53},
                                       {TypeDeCle::ut4, 50},
                                       {TypeDeCle::sol8, 52}};
    for (int i = 0; i < 256; ++i) {
        const auto choisie = CleChoisie(i);
        // The grand staff has a table of its own: each note sounds in its own staff's clef.
        if (TexteDeCle(choisie).isEmpty() || choisie == CleChoisie::piano)
            continue;
        for (TypeDeCle specifiee : {TypeDeCle::sol, TypeDeCle::fa}) {
            if (choisie != CleChoisie::specifiee && specifiee == TypeDeCle::fa)
                continue; // the clef chosen overrides it
            for (int armure = -Extras::ArmureMax; armure <= Extras::ArmureMax; ++armure) {
                const QString cle = choisie == CleChoisie::specifiee
                                            ? QString(specifiee == TypeDeCle::fa ? "fa" : "sol")
                                            : TexteDeCle(choisie);
                const auto sonnant = bas.find(CleEnVigueur(specifiee, choisie));
                QTest::addRow("%s, %+d", qPrintable(cle), armure)
                        << int(choisie) << int(specifiee) << armure
                        << (sonnant != bas.end() ? sonnant->second : -1);
            }
        }
    }
}

void TestMidiJack::chaqueNoteEcriteJoueeEstJuste()
{
    QFETCH(int, choisie);
    QFETCH(int, specifiee);
    QFETCH(int, armure);
    QFETCH(int, basSonnant);
    if (!m_conduite) {
        m_maison = std::make_unique<QTemporaryDir>();
        Habiter(m_maison->path());
        m_conduite = std::make_unique<ConduiteExercice>();
        m_conduite->Creer(m_maison->path() + QLatin1Char('/'));
        m_conduite->exercice().setTailleImage(1920, 301);
    }
    ConduiteExercice &c = *m_conduite;
    Parametres &p = c.parametres();
    p.UseMetronome = false;
    p.Intervalle = 60000; // no display comes by itself
    p.MonTypeDeCle = TypeDeCle(specifiee);
    p.MonTypeDeNotes = TypeDeNote::noire;
    p.NbNotesParmesure = 4;
    p.NbMesuresParAff = 4;
    p.LectureDecallee = false;
    const TypeDeCle cle = CleEnVigueur(TypeDeCle(specifiee), CleChoisie(choisie));
    p.NoteBasse = NumeroLigneDuBasDe(cle);
    QCOMPARE(MidiSonnant(cle, p.NoteBasse), basSonnant);
    p.NoteHaute = NumeroNote(p.NoteBasse + 8);
    Extras &x = c.extras();
    x.Verif = Verification::midi;
    x.ClavierMidi = PortDuClavier;
    x.Cle = CleChoisie(choisie);
    x.Armure = armure;
    x.Alterations = NiveauAlterations::frequentes;
    c.Preparer();
    QCOMPARE(c.Lancer(), QString());
    QCOMPARE(c.exercice().Cle(), cle);

    const Verificateur &verificateur = c.reponses().verificateur();
    int attendues = 0;
    const auto jouer = [&](bool naturelles) {
        attendues += verificateur.Attendues().nb;
        JouerLAffichage(verificateur, attendues, [cle, naturelles](const NoteAttendue &n) {
            return MidiSonnant(cle, n.note, naturelles ? 0 : n.alteration);
        });
    };
    std::set<int> vues;
    std::set<int> alterees; // altered notes drawn, as note × 3 + accidental
    for (int affichage = 0; affichage < 40 && vues.size() < 9; ++affichage) {
        c.Timer1Timer();
        const NotesAttendues &notes = verificateur.Attendues();
        for (int i = 0; i < notes.nb; ++i) {
            vues.insert(notes.notes[i].note);
            if (notes.notes[i].alteration != 0)
                alterees.insert(notes.notes[i].note * 3 + notes.notes[i].alteration);
        }
        jouer(false);
        QCOMPARE(Repondues(verificateur), attendues);
    }
    QCOMPARE(int(vues.size()), 9);
    QVERIFY(armure == 0 || !alterees.empty());
    QCOMPARE(verificateur.Bilan().fausses, 0);
    QCOMPARE(verificateur.Bilan().justes, attendues);

    c.Timer1Timer();
    int alteresIci = 0;
    for (int i = 0; i < verificateur.Attendues().nb; ++i)
        alteresIci += verificateur.Attendues().notes[i].alteration != 0;
    const int justesAvant = verificateur.Bilan().justes;
    jouer(true);
    QCOMPARE(Repondues(verificateur), attendues);
    QCOMPARE(verificateur.Bilan().fausses, alteresIci);
    QCOMPARE(verificateur.Bilan().justes - justesAvant, verificateur.Attendues().nb - alteresIci);
    c.Stopper();
    c.reponses().journal().Attendre();
}

QTEST_MAIN(TestMidiJack)
#include "tst_midijack.moc"
