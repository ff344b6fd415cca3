#pragma once

// Sequences played into the microphone input through a real sound server, for the tests and
// the benchmark: a private PulseAudio with a null sink "entree" whose monitor is remapped as a
// source "micro" (Qt lists no monitors), generated sound played into "entree" with pacat, and
// parec recording that monitor in 2 ms fragments as the reference of when each sample came out
// of the server.

#include "../commun/serveurson.h"
#include "sonsmicro.h"

#include "inputs/capture.h"
#include "inputs/micro.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace BancMicro {

inline constexpr int Frequence = 48000;
inline const QString Puits = QStringLiteral("entree");
inline const QString Micro = QStringLiteral("micro");

// The server and what keeps it steady.
struct Serveur
{
    ServeurSon son;
    QProcess silence; // plays silence into "entree"
    QProcess oreille; // records its monitor in small fragments

    ~Serveur() { Finir(); }

    // Starts the server, with silence flowing into "entree" and its monitor read in 2 ms
    // fragments, as a sound card's input never stops: an idle null sink renders in long blocks
    // and reports latencies that a microphone does not have. Returns an empty text, or why it
    // could not.
    QString Preparer()
    {
        QString erreur;
        if (!son.Demarrer({QStringLiteral("sortie"), Puits},
                          &erreur,
                          QStringLiteral("rate=48000 channels=1")))
            return erreur;
        if (!son.AjouterMicro(Micro, Puits))
            return QStringLiteral("module-remap-source refused: ") + son.Journal();
        const QStringList format = {QStringLiteral("--format=float32le"),
                                    QStringLiteral("--rate=48000"),
                                    QStringLiteral("--channels=1")};
        silence.setProcessEnvironment(son.Environnement());
        silence.setStandardInputFile(QStringLiteral("/dev/zero"));
        silence.start(QStringLiteral("pacat"),
                      QStringList{QStringLiteral("--latency-msec=10"),
                                  QStringLiteral("--device=") + Puits}
                              + format);
        oreille.setProcessEnvironment(son.Environnement());
        oreille.setStandardOutputFile(QProcess::nullDevice());
        oreille.start(QStringLiteral("parec"),
                      QStringList{QStringLiteral("--latency-msec=2"),
                                  QStringLiteral("--device=") + Puits + QStringLiteral(".monitor")}
                              + format);
        if (!silence.waitForStarted(5000) || !oreille.waitForStarted(5000))
            return QStringLiteral("pacat or parec did not start");
        const QDeadlineTimer limite(10000);
        while (!limite.hasExpired()) {
            for (const EntreeAudio &entree : EntreesAudio()) {
                if (entree.nom == Micro)
                    return {};
            }
            QTest::qWait(50);
        }
        return QStringLiteral("the server never listed the source « micro »");
    }

    void Finir()
    {
        for (QProcess *p : {&silence, &oreille}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
        son.Arreter();
    }
};

// Where a played sound lies in a recording: from sample `debut` of the sound on, sample i is
// at i + decalage in the recording, until the next part.
struct Partie
{
    size_t debut = 0;
    long decalage = 0;
};
struct Suivi
{
    std::vector<Partie> parties;
    std::vector<size_t> trous; // samples of the sound where the recording lost it
};

// Records a source with parec on a thread of its own, dating each sample by the earliest
// moment its read shows it existed.
class Reference
{
public:
    using Horloge = std::chrono::steady_clock;

    ~Reference() { Arreter(); }

    bool Demarrer(const QProcessEnvironment &env, const QString &source)
    {
        m_fin = false;
        m_fil = std::thread([=, this] { Enregistrer(env, source); });
        const QDeadlineTimer limite(10000);
        while (!limite.hasExpired()) {
            if (Taille() > size_t(Frequence) / 5)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    void Arreter()
    {
        m_fin = true;
        if (m_fil.joinable())
            m_fil.join();
    }

    size_t Taille() const
    {
        std::lock_guard verrou(m_mutex);
        return m_son.size();
    }

    // The first sample at or after `depuis` louder than `seuil`, once it has come.
    std::optional<size_t> PremierSon(size_t depuis, float seuil = 1e-4f) const
    {
        std::lock_guard verrou(m_mutex);
        for (size_t i = depuis; i < m_son.size(); ++i) {
            if (std::abs(m_son[i]) > seuil)
                return i;
        }
        return std::nullopt;
    }

    // Where `son` begins in the recording, near `debut`: the first loud sample of each may
    // differ by a sample or two once the server has stored the sound in 16 bits.
    size_t Aligner(size_t debut, const std::vector<float> &son) const
    {
        std::lock_guard verrou(m_mutex);
        size_t meilleur = debut;
        double plusPetit = 1e300;
        const size_t longueur = std::min<size_t>(son.size(), size_t(Frequence));
        for (size_t d = debut > 8 ? debut - 8 : 0; d <= debut + 8; ++d) {
            double somme = 0;
            for (size_t i = 0; i < longueur; ++i) {
                const float enregistre = d + i < m_son.size() ? m_son[d + i] : 0.f;
                somme += std::abs(enregistre - son[i]);
            }
            if (somme < plusPetit) {
                plusPetit = somme;
                meilleur = d;
            }
        }
        return meilleur;
    }

    // Follows `son` through the recording from `debut` on, 10 ms at a time, each stretch
    // where it matches best near the last one (the server may slip a few samples when a
    // player starts late, which nobody hears). A player starved by a busy machine leaves a
    // gap, after which the rest comes later: the stretch is searched for again up to a second
    // later. Returns where each part of `son` lies in the recording, and the gaps.
    Suivi Suivre(size_t debut, const std::vector<float> &son) const
    {
        std::lock_guard verrou(m_mutex);
        constexpr size_t Tranche = Frequence / 100;
        constexpr long Glissement = 24;
        constexpr long RetardMax = Frequence;
        Suivi suivi;
        long decalage = long(debut);
        suivi.parties.push_back({0, decalage});
        bool perdu = false;
        const auto ecart = [&](size_t t, size_t n, long d) {
            double somme = 0;
            for (size_t i = 0; i < n; ++i) {
                const long j = long(t + i) + d;
                const float enregistre
                        = j >= 0 && size_t(j) < m_son.size() ? m_son[size_t(j)] : 0.f;
                somme += std::abs(enregistre - std::clamp(son[t + i], -1.f, 1.f));
            }
            return somme / double(n);
        };
        for (size_t t = 0; t < son.size(); t += Tranche) {
            const size_t n = std::min(Tranche, son.size() - t);
            double energie = 0;
            for (size_t i = 0; i < n; ++i)
                energie += std::abs(son[t + i]);
            const bool silence = energie / double(n) < 1e-4;
            if (perdu && silence)
                continue; // silence matches anywhere: wait for sound to find the stream
            // From the last offset outwards (in silence every offset matches, and it stays);
            // once lost, every offset up to a second later where this stretch and the next
            // ones match closely, sound being found again only where it truly is.
            double meilleur = 1e300;
            long meilleurDecalage = decalage;
            if (!perdu) {
                for (long k = 0; k <= 2 * Glissement; ++k) {
                    const long d = decalage + (k % 2 ? (k + 1) / 2 : -(k / 2));
                    const double e = ecart(t, n, d);
                    if (e < meilleur) {
                        meilleur = e;
                        meilleurDecalage = d;
                    }
                }
            } else {
                const size_t suite = std::min(son.size() - t, 4 * Tranche);
                const double tolerance = std::max(1e-5, 1e-3 * energie / double(n));
                for (long d = decalage - Glissement; d <= decalage + RetardMax; ++d) {
                    if (ecart(t, n, d) < tolerance && ecart(t, suite, d) < tolerance) {
                        meilleur = 0;
                        meilleurDecalage = d;
                        break;
                    }
                }
            }
            if (meilleur > 1e-3) {
                if (!perdu)
                    suivi.trous.push_back(t);
                perdu = true;
                continue;
            }
            if (perdu)
                suivi.parties.push_back({t, meilleurDecalage});
            perdu = false;
            decalage = meilleurDecalage;
        }
        return suivi;
    }

    Instant InstantDe(double echantillon) const
    {
        std::lock_guard verrou(m_mutex);
        return Instant(std::chrono::duration_cast<Horloge::duration>(
                std::chrono::duration<double>(m_origine + echantillon / Frequence)));
    }

private:
    void Enregistrer(const QProcessEnvironment &env, const QString &source)
    {
        QProcess parec;
        parec.setProcessEnvironment(env);
        parec.start(QStringLiteral("parec"),
                    {QStringLiteral("--latency-msec=2"),
                     QStringLiteral("--device=") + source,
                     QStringLiteral("--format=float32le"),
                     QStringLiteral("--rate=%1").arg(Frequence),
                     QStringLiteral("--channels=1")});
        if (!parec.waitForStarted(5000))
            return;
        QByteArray reste;
        while (!m_fin) {
            if (!parec.waitForReadyRead(20))
                continue;
            const Instant maintenant = Horloge::now();
            reste += parec.readAllStandardOutput();
            const qsizetype nb = reste.size() / qsizetype(sizeof(float));
            std::lock_guard verrou(m_mutex);
            const auto *valeurs = reinterpret_cast<const float *>(reste.constData());
            m_son.insert(m_son.end(), valeurs, valeurs + nb);
            reste.remove(0, nb * qsizetype(sizeof(float)));
            const double secondes
                    = std::chrono::duration<double>(maintenant.time_since_epoch()).count();
            m_origine = std::min(m_origine, secondes - double(m_son.size()) / Frequence);
        }
        parec.terminate();
        if (!parec.waitForFinished(3000))
            parec.kill();
        parec.waitForFinished(3000);
    }

    std::thread m_fil;
    std::atomic<bool> m_fin{false};
    mutable std::mutex m_mutex;
    std::vector<float> m_son;
    double m_origine = 1e300; // steady-clock seconds of the recording's first sample
};

// One answer as the test saw it arrive.
struct Arrivee
{
    Reponse reponse;
    NoteEntendue note;
    Instant arrivee{}; // on the main thread
};

// What a played sequence gave.
struct Ecoute
{
    std::vector<Arrivee> arrivees;
    Instant origine{}; // when the sequence's first sample came out of the server
    bool reussie = false;
    QString erreur;
    // When each part of the sequence came out of the server, and where it did not come out as
    // written: a player that could not keep up on a busy machine leaves a gap, which a
    // listener rightly hears as a new attack, and delays the rest.
    std::vector<std::pair<double, Instant>> parties; // seconds in the sequence, steady time
    std::vector<double> trous;                       // seconds in the sequence

    // When the sequence's second `secondes` came out of the server.
    Instant InstantDe(double secondes) const
    {
        using namespace std::chrono;
        auto partie = parties.begin();
        for (auto p = parties.begin(); p != parties.end(); ++p) {
            if (p->first <= secondes)
                partie = p;
        }
        if (partie == parties.end())
            return origine + duration_cast<Horloge::duration>(duration<double>(secondes));
        return partie->second
               + duration_cast<Horloge::duration>(duration<double>(secondes - partie->first));
    }
};

// The clicks mixed into a sequence, for a gate that knows them as the integrated metronome
// does: their instants within the sequence, known in steady time once the sequence's first
// sample has come out of the server. Until then every instant is taken as a click, which only
// delays the first note.
struct Calendrier
{
    std::vector<double> clics; // seconds within the sequence; fixed before the input opens
    double duree = 0.03;       // each click's length, as the metronome counts it
    std::atomic<bool> connu{false};
    std::atomic<double> origine{0}; // steady-clock seconds of the sequence's first sample
};

inline PorteClic PorteDe(const std::shared_ptr<Calendrier> &calendrier)
{
    return [calendrier](Instant debut, Instant fin) {
        if (!calendrier->connu.load())
            return true;
        const double a = std::chrono::duration<double>(debut.time_since_epoch()).count();
        const double b = std::chrono::duration<double>(fin.time_since_epoch()).count();
        const double origine = calendrier->origine.load();
        for (double clic : calendrier->clics) {
            const double c = origine + clic;
            if (c <= b && c + calendrier->duree >= a)
                return true;
        }
        return false;
    };
}

// Plays `rendu` into the input while `entree` listens (already open), and returns every answer
// with the instant the sequence began, as the reference recording dated it. `calendrier`, when
// given, learns that instant as soon as the sound comes out.
inline Ecoute Jouer(Serveur &serveur,
                    EntreeMicro &entree,
                    const SonsMicro::Rendu &rendu,
                    const std::shared_ptr<Calendrier> &calendrier = {})
{
    Ecoute ecoute;
    Reference reference;
    if (!reference.Demarrer(serveur.son.Environnement(), Puits + QStringLiteral(".monitor"))) {
        ecoute.erreur = QStringLiteral("parec recorded nothing");
        return ecoute;
    }
    const size_t avant = reference.Taille();
    size_t premierDuRendu = 0;
    while (premierDuRendu < rendu.echantillons.size()
           && std::abs(rendu.echantillons[premierDuRendu]) <= 1e-4f)
        ++premierDuRendu;

    QMetaObject::Connection connexion
            = QObject::connect(&entree,
                               &EntreeMicro::entendue,
                               &entree,
                               [&](const NoteEntendue &note, const Reponse &reponse) {
                                   ecoute.arrivees.push_back({reponse, note, Horloge::now()});
                               });

    QProcess pacat;
    pacat.setProcessEnvironment(serveur.son.Environnement());
    pacat.start(QStringLiteral("pacat"),
                {QStringLiteral("--latency-msec=10"),
                 QStringLiteral("--device=") + Puits,
                 QStringLiteral("--format=float32le"),
                 QStringLiteral("--rate=%1").arg(rendu.frequence),
                 QStringLiteral("--channels=1")});
    if (!pacat.waitForStarted(5000)) {
        QObject::disconnect(connexion);
        ecoute.erreur = QStringLiteral("pacat did not start");
        return ecoute;
    }
    pacat.write(reinterpret_cast<const char *>(rendu.echantillons.data()),
                qint64(rendu.echantillons.size() * sizeof(float)));
    pacat.closeWriteChannel();

    const double duree = double(rendu.echantillons.size()) / rendu.frequence;
    const QDeadlineTimer limite(qint64(duree * 1000) + 10000);
    while (!limite.hasExpired() && pacat.state() != QProcess::NotRunning) {
        if (calendrier && !calendrier->connu.load()) {
            if (const auto premier = reference.PremierSon(avant)) {
                const Instant debut
                        = reference.InstantDe(double(*premier) - double(premierDuRendu));
                calendrier->origine
                        = std::chrono::duration<double>(debut.time_since_epoch()).count();
                calendrier->connu = true;
            }
        }
        QTest::qWait(5);
    }
    // The last answers come a moment after the sound.
    QTest::qWait(300);
    QObject::disconnect(connexion);
    reference.Arreter();
    if (pacat.state() != QProcess::NotRunning) {
        pacat.kill();
        pacat.waitForFinished();
        ecoute.erreur = QStringLiteral("pacat never finished");
        return ecoute;
    }
    if (const auto premier = reference.PremierSon(avant)) {
        ecoute.reussie = true;
        const size_t debut = reference.Aligner(*premier - premierDuRendu, rendu.echantillons);
        ecoute.origine = reference.InstantDe(double(debut));
        const Suivi suivi = reference.Suivre(debut, rendu.echantillons);
        for (const Partie &partie : suivi.parties) {
            ecoute.parties.emplace_back(
                    double(partie.debut) / rendu.frequence,
                    reference.InstantDe(double(long(partie.debut) + partie.decalage)));
        }
        for (size_t trou : suivi.trous)
            ecoute.trous.push_back(double(trou) / rendu.frequence);
    } else {
        ecoute.erreur = QStringLiteral("the sequence never came out of the server");
    }
    return ecoute;
}

// The answers to a sequence, note by note.
struct Bilan
{
    int notes = 0; // counted: those that no gap of the player touched
    int justes = 0;
    int fausses = 0;
    int octaves = 0; // wrong by whole octaves
    int manquees = 0;
    int extras = 0;                // answers with no note to answer
    int ecartees = 0;              // notes that a gap of the player touched, not counted
    std::vector<double> latences;  // ms, from a note's start to its answer on the main thread
    std::vector<double> datations; // ms, the answer's instant minus the note's start
    QStringList details;           // one line per fault
};

// Matches each answer to the note whose start is the nearest to the answer's instant, within
// `fenetre` seconds. A note that a gap of the player touched (while it sounded, or just
// before it), and any answer near a gap, are set aside: the listener was right to hear them.
inline Bilan
Evaluer(const std::vector<SonsMicro::NoteJouee> &notes, const Ecoute &ecoute, double fenetre = 0.12)
{
    using namespace std::chrono;
    Bilan bilan;
    std::vector<bool> prise(notes.size(), false);
    std::vector<bool> ecartee(notes.size(), false);
    for (size_t i = 0; i < notes.size(); ++i) {
        for (double trou : ecoute.trous) {
            if (trou >= notes[i].debut - 0.05 && trou <= notes[i].debut + notes[i].duree + 0.1)
                ecartee[i] = true;
        }
        if (ecartee[i])
            ++bilan.ecartees;
        else
            ++bilan.notes;
    }
    const auto presDUnTrou = [&](Instant instant) {
        for (double trou : ecoute.trous) {
            if (std::abs(duration<double>(instant - ecoute.InstantDe(trou)).count()) < 0.4)
                return true;
        }
        return false;
    };
    for (const Arrivee &a : ecoute.arrivees) {
        std::optional<size_t> meilleure;
        double ecart = fenetre;
        for (size_t i = 0; i < notes.size(); ++i) {
            const double e = std::abs(
                    duration<double>(a.reponse.instant - ecoute.InstantDe(notes[i].debut)).count());
            if (e <= ecart) {
                ecart = e;
                meilleure = i;
            }
        }
        if (meilleure && ecartee[*meilleure]) {
            prise[*meilleure] = true;
            continue;
        }
        if (!meilleure || prise[*meilleure]) {
            if (presDUnTrou(a.reponse.instant))
                continue;
            ++bilan.extras;
            bilan.details
                    << QStringLiteral("extra %1 at %2 s")
                               .arg(TexteDeReponse(a.reponse))
                               .arg(duration<double>(a.reponse.instant - ecoute.origine).count(),
                                    0,
                                    'f',
                                    3);
            continue;
        }
        prise[*meilleure] = true;
        const SonsMicro::NoteJouee &note = notes[*meilleure];
        const Reponse attendue = ReponseDeMidi(
                int(std::lround(note.midi)), EntreeReponse::micro, a.reponse.instant);
        if (a.reponse.genre == attendue.genre && a.reponse.valeur == attendue.valeur) {
            ++bilan.justes;
            const Instant debut = ecoute.InstantDe(note.debut);
            bilan.latences.push_back(duration<double, std::milli>(a.arrivee - debut).count());
            bilan.datations.push_back(
                    duration<double, std::milli>(a.reponse.instant - debut).count());
        } else {
            ++bilan.fausses;
            if (a.note.midi != int(std::lround(note.midi))
                && (a.note.midi - int(std::lround(note.midi))) % 12 == 0)
                ++bilan.octaves;
            bilan.details << QStringLiteral("%1 heard as %2%3 at %4 s")
                                     .arg(TexteDeReponse(attendue),
                                          a.note.entreDeuxNotes
                                                  ? QStringLiteral("between two notes near ")
                                                  : QString(),
                                          TexteDeReponse(a.reponse))
                                     .arg(note.debut, 0, 'f', 3);
        }
    }
    for (size_t i = 0; i < notes.size(); ++i) {
        if (!prise[i] && !ecartee[i]) {
            ++bilan.manquees;
            bilan.details << QStringLiteral("missed MIDI %1 at %2 s")
                                     .arg(notes[i].midi)
                                     .arg(notes[i].debut, 0, 'f', 3);
        }
    }
    return bilan;
}

// The `q` quantile (0 to 1) of `valeurs`; 0 when empty.
inline double Quantile(std::vector<double> valeurs, double q)
{
    if (valeurs.empty())
        return 0;
    std::sort(valeurs.begin(), valeurs.end());
    const size_t i = std::min(valeurs.size() - 1, size_t(q * double(valeurs.size() - 1) + 0.5));
    return valeurs[i];
}

} // namespace BancMicro
