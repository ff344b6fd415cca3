// From a key pressed to its answer on the main thread: a note-on sent by another JACK client
// (RtMidi, as a keyboard bridged to JACK would be), through a real JACK server with the dummy
// driver, to the MIDI input's `reponse` signal. Each sample starts just before the note-on is
// sent, after a random pause so that notes fall anywhere in JACK's cycle, and ends when
// SuiteDeLaReponse(), run in the receiver of the signal, returns: the answer checked, its mark
// drawn on the surface and that part of the control repainted, as the main window does.

#include "bench/rapport.h"
#include "engine/exercice.h"
#include "inputs/midientree.h"
#include "practice/seance.h"
#include "tests/commun/ecoute.h"
#include "tests/commun/serveurjack.h"
#include "ui/zoneimage.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

// The staff that the answers mark: displays of sixteen sixteenths, the checker, and the control
// that shows the surface, on the offscreen platform.
struct Portee
{
    Portee()
    {
        p.MonTypeDeNotes = TypeDeNote::doublecroche;
        p.NbNotesParmesure = 4;
        p.NbMesuresParAff = 4;
        p.UseMetronome = false;
        e.images.Creer();
        e.setTailleImage(1920, 301);
        e.Initialiser();
        e.Demarrer();
        zone.resize(1920, 301);
        zone.show();
        seance.Commencer(false, false);
        Nouvelle();
    }

    void Nouvelle()
    {
        e.DessinerAffichage();
        zone.setImage(&e.Surface());
        zone.repaint();
        seance.NouvelAffichage(Horloge::now());
    }

    Parametres p;
    GenerateurSysteme generateur{1};
    Exercice e{p, generateur};
    SeanceVerifiee seance{e};
    ZoneImage zone;
};

Portee *portee = nullptr;

// Runs on the main thread with each answer, inside the measured time.
void SuiteDeLaReponse(const Reponse &reponse)
{
    if (portee)
        portee->zone.repaint(portee->seance.Repondre(reponse));
}

// After the measured time: a staff whose notes are all named gets the next display.
void ApresLaReponse()
{
    if (portee && portee->seance.AttenteTerminee())
        portee->Nouvelle();
}

constexpr int Frequence = 48000;

double Millisecondes(Instant::duration duree)
{
    return std::chrono::duration<double, std::milli>(duree).count();
}

// Arg: JACK's period in frames at 48 kHz; a MIDI event waits for the next cycle.
void BM_NoteVersReponse(benchmark::State &state)
{
    const int periode = int(state.range(0));
    ServeurJack serveur;
    QString erreur;
    if (!ServeurJack::Disponible() || !serveur.Demarrer(periode, &erreur)) {
        state.SkipWithError(("pas de serveur JACK : " + erreur).toStdString().c_str());
        return;
    }
    RtMidiOut clavier(RtMidi::UNIX_JACK, "banc-clavier");
    clavier.openVirtualPort("sortie");
    EntreeMidi entree;
    if (!entree.Connecter(QStringLiteral("banc-clavier:sortie"))) {
        state.SkipWithError("l’entrée MIDI ne trouve pas le clavier du banc");
        return;
    }

    // Each sample waits for its own note: one late from the sample before does not end it.
    QEventLoop boucle;
    Reponse attendue;
    Instant fin{};
    Instant arrivee{};
    int etrangeres = 0;
    QObject::connect(&entree, &EntreeMidi::reponse, &boucle, [&](const Reponse &r) {
        SuiteDeLaReponse(r);
        if (r.genre != attendue.genre || r.valeur != attendue.valeur) {
            ++etrangeres;
            return;
        }
        fin = Horloge::now();
        arrivee = r.instant;
        ApresLaReponse();
        boucle.quit();
    });
    QTimer garde; // a lost note ends the wait instead of the benchmark
    garde.setSingleShot(true);
    QObject::connect(&garde, &QTimer::timeout, &boucle, [&] { boucle.exit(1); });

    std::mt19937 hasard(periode);
    const auto cycle = std::chrono::microseconds(1000000LL * periode / Frequence);
    std::uniform_int_distribution<long long> pause(0, cycle.count());
    std::vector<double> totaux, rappels, relais;
    int perdues = 0;
    int perduesDansUnXrun = 0;
    int numero = 0;
    for (auto _ : state) {
        const int midi = 48 + numero++ % 24;
        attendue = ReponseDeMidi(midi, EntreeReponse::midi, Instant{});
        std::vector<unsigned char> note{0x90, (unsigned char)midi, 100};
        std::this_thread::sleep_for(std::chrono::microseconds(pause(hasard)));
        const int xrunsAvant = serveur.XRuns();
        const Instant debut = Horloge::now();
        clavier.sendMessage(&note);
        garde.start(2000);
        if (boucle.exec() != 0) {
            // JACK drops a late client's events for the cycle it missed: a note lost then is
            // JACK's, not the input's, and the machine's load decides how often it happens.
            ++(serveur.XRuns() > xrunsAvant ? perduesDansUnXrun : perdues);
            state.SetIterationTime(2.0);
            continue;
        }
        garde.stop();
        state.SetIterationTime(std::chrono::duration<double>(fin - debut).count());
        totaux.push_back(Millisecondes(fin - debut));
        rappels.push_back(Millisecondes(arrivee - debut));
        relais.push_back(Millisecondes(fin - arrivee));
    }
    state.counters["mediane_ms"] = Centile(totaux, 0.5);
    state.counters["c99_ms"] = Centile(totaux, 0.99);
    state.counters["max_ms"] = Centile(totaux, 1.0);
    state.counters["rappel_med_ms"] = Centile(rappels, 0.5);
    state.counters["relais_med_ms"] = Centile(relais, 0.5);
    state.counters["relais_c99_ms"] = Centile(relais, 0.99);
    state.counters["relais_max_ms"] = Centile(relais, 1.0);
    state.counters["perdues"] = perdues;
    state.counters["perdues_xrun"] = perduesDansUnXrun;
    state.counters["xruns"] = serveur.XRuns();
    state.counters["etrangeres"] = etrangeres;
}

BENCHMARK(BM_NoteVersReponse)
        ->ArgName("periode")
        ->Arg(64)
        ->Arg(256)
        ->Arg(1024)
        ->Iterations(1000)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);

// What each start of an exercise costs with MIDI answers on: connecting afresh to the keyboard
// (Verifier), and what opening "Préférences…" costs: listing the inputs.
void BM_VerifierEtLister(benchmark::State &state)
{
    ServeurJack serveur;
    QString erreur;
    if (!ServeurJack::Disponible() || !serveur.Demarrer(256, &erreur)) {
        state.SkipWithError(("pas de serveur JACK : " + erreur).toStdString().c_str());
        return;
    }
    RtMidiOut clavier(RtMidi::UNIX_JACK, "banc-clavier");
    clavier.openVirtualPort("sortie");
    EntreeMidi entree;
    entree.Connecter(QStringLiteral("banc-clavier:sortie"));
    const bool lister = state.range(0) == 1;
    int echecs = 0;
    for (auto _ : state) {
        if (lister)
            echecs += ListerEntreesMidi().ports.isEmpty() ? 1 : 0;
        else
            echecs += entree.Verifier() ? 0 : 1;
    }
    state.counters["echecs"] = echecs;
}

BENCHMARK(BM_VerifierEtLister)
        ->ArgName("lister")
        ->Arg(0)
        ->Arg(1)
        ->Iterations(50)
        ->Unit(benchmark::kMillisecond);

void AfficherLesCibles(const RapporteurDeCibles &r)
{
    std::printf("\n");
    // One frame of a 60 Hz screen.
    constexpr double Image = 1000.0 / 60.0;
    for (int periode : {64, 256, 1024}) {
        const std::string nom = Texte("BM_NoteVersReponse/periode:%d", periode);
        if (!r.Resultat(nom))
            continue;
        // What the program adds: from RtMidi's callback to the mark repainted on the staff.
        const double relais = r.Compteur(nom, "relais_c99_ms");
        const double perdues = r.Compteur(nom, "perdues") + r.Compteur(nom, "etrangeres");
        AfficherCible(
                Texte("MIDI, JACK %d trames : rappel MIDI → marque repeinte, médiane %.3f ms, "
                      "99e centile %.3f ms, max %.3f ms ; %.0f note(s) perdue(s) ou "
                      "égarée(s) hors des xruns de JACK",
                      periode,
                      r.Compteur(nom, "relais_med_ms"),
                      relais,
                      r.Compteur(nom, "relais_max_ms"),
                      perdues),
                "99e centile sous une image (16,7 ms), aucune note perdue",
                relais < Image && perdues == 0);
        // JACK's own wait, for the next cycle, comes before.
        const double duree = 1000.0 * periode / Frequence;
        const double c99 = r.Compteur(nom, "c99_ms");
        AfficherCible(
                Texte("  note-on envoyé → marque repeinte : médiane %.2f ms, 99e centile %.2f ms, "
                      "max %.2f ms (un cycle JACK : %.1f ms ; %.0f xrun(s), %.0f note(s) "
                      "perdue(s) par JACK)",
                      r.Compteur(nom, "mediane_ms"),
                      c99,
                      r.Compteur(nom, "max_ms"),
                      duree,
                      r.Compteur(nom, "xruns"),
                      r.Compteur(nom, "perdues_xrun")),
                "99e centile sous un cycle JACK plus une image",
                c99 < duree + Image);
    }
    for (const char *nom : {"BM_VerifierEtLister/lister:0", "BM_VerifierEtLister/lister:1"}) {
        const auto *resultat = r.Resultat(nom);
        if (!resultat)
            continue;
        const double ms = resultat->GetAdjustedRealTime();
        const bool lister = std::string(nom).back() == '1';
        AfficherCible(Texte("%s sur JACK : %.1f ms, %.0f échec(s)",
                            lister ? "Lister les entrées MIDI" : "Verifier() (reconnexion)",
                            ms,
                            r.Compteur(nom, "echecs")),
                      "sous 100 ms, sans échec",
                      ms < 100.0 && r.Compteur(nom, "echecs") == 0);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Portee marques;
    portee = &marques;
    return LancerLesBancs(argc, argv, AfficherLesCibles);
}
