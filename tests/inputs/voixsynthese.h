#pragma once

// Spoken names made at test time with espeak-ng and sox, laid out as a learner would say them,
// with the metronome's clicks or white noise mixed in; and the tally of what was heard.

#include "inputs/voixalterations.h"
#include "inputs/voixgabarits.h"
#include "inputs/voixreconnaisseur.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace Synthese {

inline bool Disponible()
{
    return !QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty();
}

// What espeak-ng is given for each name: "do" written in phonemes, or it reads it in English.
inline QString TexteDuNom(int nom)
{
    static const std::array<const char *, Voix::NbNoms> textes
            = {"[[d'o]]", "ré", "mi", "fa", "sol", "la", "si"};
    return QString::fromUtf8(textes[size_t(nom)]);
}

// What espeak-ng is given for a name or for "dièse" and "bémol".
inline QString TexteDuMot(int mot)
{
    return mot == Voix::Diese   ? QStringLiteral("dièse")
           : mot == Voix::Bemol ? QStringLiteral("bémol")
                                : TexteDuNom(mot);
}

// The name as the traces write it.
inline const char *NomEcrit(int nom)
{
    static const std::array<const char *, Voix::NbNoms> noms
            = {"do", "ré", "mi", "fa", "sol", "la", "si"};
    return nom >= 0 && nom < Voix::NbNoms ? noms[size_t(nom)] : "?";
}

// One utterance as 16 kHz float samples, the silence around it cut.
inline bool Dire(const QString &texte,
                 const QString &voix,
                 int vitesse,
                 int hauteur,
                 std::vector<float> &sortie,
                 QString *erreur = nullptr)
{
    QProcess espeak;
    QProcess sox;
    espeak.setStandardOutputProcess(&sox);
    espeak.start(QStringLiteral("espeak-ng"),
                 {QStringLiteral("-v"),
                  voix,
                  QStringLiteral("-s"),
                  QString::number(vitesse),
                  QStringLiteral("-p"),
                  QString::number(hauteur),
                  QStringLiteral("--stdout"),
                  texte});
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-t"),      QStringLiteral("wav"),     QStringLiteral("-"),
               QStringLiteral("-t"),      QStringLiteral("raw"),     QStringLiteral("-r"),
               QStringLiteral("16000"),   QStringLiteral("-e"),      QStringLiteral("float"),
               QStringLiteral("-b"),      QStringLiteral("32"),      QStringLiteral("-c"),
               QStringLiteral("1"),       QStringLiteral("-"),       QStringLiteral("silence"),
               QStringLiteral("1"),       QStringLiteral("0.01"),    QStringLiteral("-45d"),
               QStringLiteral("reverse"), QStringLiteral("silence"), QStringLiteral("1"),
               QStringLiteral("0.01"),    QStringLiteral("-45d"),    QStringLiteral("reverse")});
    const bool fini = espeak.waitForFinished(20000) && sox.waitForFinished(20000);
    const QByteArray brut = sox.readAllStandardOutput();
    if (!fini || espeak.exitCode() != 0 || sox.exitCode() != 0 || brut.size() < 4 * 400) {
        if (erreur)
            *erreur = QStringLiteral("espeak-ng or sox failed for ") + texte + QStringLiteral(": ")
                      + QString::fromLocal8Bit(espeak.readAllStandardError()
                                               + sox.readAllStandardError());
        return false;
    }
    sortie.resize(size_t(brut.size()) / sizeof(float));
    std::memcpy(sortie.data(), brut.constData(), sortie.size() * sizeof(float));
    return true;
}

// The raw samples that sox reads and writes here: mono floats at the recogniser's rate.
inline QStringList FormatBrut()
{
    return {QStringLiteral("-t"),
            QStringLiteral("raw"),
            QStringLiteral("-r"),
            QString::number(Voix::Frequence),
            QStringLiteral("-e"),
            QStringLiteral("float"),
            QStringLiteral("-b"),
            QStringLiteral("32"),
            QStringLiteral("-c"),
            QStringLiteral("1")};
}

// A sound file read through sox at the recogniser's rate; empty when sox cannot read it.
inline std::vector<float> LireA16kHz(const QString &chemin)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              QStringList{chemin} + FormatBrut() + QStringList{QStringLiteral("-")});
    if (!sox.waitForFinished(10000) || sox.exitCode() != 0)
        return {};
    const QByteArray brut = sox.readAllStandardOutput();
    std::vector<float> v(size_t(brut.size()) / sizeof(float));
    std::memcpy(v.data(), brut.constData(), v.size() * sizeof(float));
    return v;
}

// A word padded with a quarter second of quiet on each side, as a take records it.
inline std::vector<float> AvecSilence(const std::vector<float> &mot)
{
    std::vector<float> prise(size_t(Voix::Frequence) / 4, 0.f);
    prise.insert(prise.end(), mot.begin(), mot.end());
    prise.resize(prise.size() + size_t(Voix::Frequence) / 4, 0.f);
    return prise;
}

// `mot` sped up, its pitch kept, to last `duree` samples at most.
inline bool Accelerer(std::vector<float> &mot, qint64 duree, QString *erreur = nullptr)
{
    if (qint64(mot.size()) <= duree)
        return true;
    const double facteur = double(mot.size()) / double(duree);
    QProcess sox;
    const QStringList brut = FormatBrut();
    sox.start(QStringLiteral("sox"),
              brut + QStringList{QStringLiteral("-")} + brut
                      + QStringList{QStringLiteral("-"),
                                    QStringLiteral("tempo"),
                                    QStringLiteral("-s"),
                                    QString::number(facteur, 'f', 4)});
    sox.write(reinterpret_cast<const char *>(mot.data()), qint64(mot.size() * sizeof(float)));
    sox.closeWriteChannel();
    if (!sox.waitForFinished(20000) || sox.exitCode() != 0) {
        if (erreur)
            *erreur = QStringLiteral("sox tempo failed: ")
                      + QString::fromLocal8Bit(sox.readAllStandardError());
        return false;
    }
    const QByteArray sortie = sox.readAllStandardOutput();
    mot.resize(std::min(size_t(sortie.size()) / sizeof(float), size_t(duree)));
    std::memcpy(mot.data(), sortie.constData(), mot.size() * sizeof(float));
    return true;
}

// The seven names in one voice at one speed and pitch.
struct Noms
{
    std::array<std::vector<float>, Voix::NbNoms> mots;
};

// The seven names, then "dièse" and "bémol", in one voice at one speed and pitch.
struct NomsEtAlterations
{
    std::array<std::vector<float>, Voix::NbMots> mots;
};

// espeak-ng's speed and pitch for one take or one phrase.
struct Reglage
{
    int vitesse;
    int hauteur;
};

// The three takes of each word, at speeds and pitches that the phrases heard then do not use.
constexpr std::array<Reglage, 3> ReglagesDesPrises = {{{150, 50}, {138, 44}, {165, 57}}};

// With `parSeconde` names a second, each name fits its beat but 20 ms, said faster as a
// learner who reads fast would (and, past the fastest speech, sped up): the names run together.
inline bool DireLesNoms(const QString &voix,
                        int vitesse,
                        int hauteur,
                        Noms &noms,
                        QString *erreur,
                        double parSeconde = 0)
{
    for (int nom = 0; nom < Voix::NbNoms; ++nom) {
        std::vector<float> &mot = noms.mots[size_t(nom)];
        if (!Dire(TexteDuNom(nom), voix, vitesse, hauteur, mot, erreur))
            return false;
        const qint64 temps
                = qint64(Voix::Frequence / std::max(parSeconde, 0.1)) - Voix::Frequence / 50;
        for (int v = vitesse + 20; parSeconde > 0 && qint64(mot.size()) > temps && v <= 400;
             v += 20) {
            if (!Dire(TexteDuNom(nom), voix, v, hauteur, mot, erreur))
                return false;
        }
        if (parSeconde > 0
            && !Accelerer(
                    mot, qint64(Voix::Frequence / parSeconde) - Voix::Frequence / 50, erreur)) {
            return false;
        }
    }
    return true;
}

// A voice's three takes of every word `Prise` holds (`Noms` or `NomsEtAlterations`).
template<typename Prise>
inline bool DireLesPrises(const QString &voix, std::vector<Prise> &prises, QString *erreur)
{
    prises.assign(ReglagesDesPrises.size(), Prise{});
    for (size_t p = 0; p < ReglagesDesPrises.size(); ++p) {
        const Reglage &r = ReglagesDesPrises[p];
        for (size_t mot = 0; mot < prises[p].mots.size(); ++mot) {
            if (!Dire(TexteDuMot(int(mot)),
                      voix,
                      r.vitesse,
                      r.hauteur,
                      prises[p].mots[mot],
                      erreur))
                return false;
        }
    }
    return true;
}

// Takes of the names: each name padded with quiet as a recording would be.
inline GabaritsVoix Enroler(const std::vector<Noms> &prises, QStringList *erreurs = nullptr)
{
    GabaritsVoix gabarits;
    AnalyseVoix analyse;
    for (size_t p = 0; p < prises.size(); ++p) {
        for (int nom = 0; nom < Voix::NbNoms; ++nom) {
            const std::vector<float> prise = AvecSilence(prises[p].mots[size_t(nom)]);
            QString erreur;
            if (!AjouterPrise(gabarits,
                              analyse,
                              nom,
                              int(p) + 1,
                              prise.data(),
                              int(prise.size()),
                              &erreur)
                && erreurs) {
                *erreurs << erreur;
            }
        }
    }
    PreparerGabarits(gabarits, analyse);
    return gabarits;
}

// The learner's takes on disk, as enrollment leaves them: each name three times in `voix`, at
// three speeds and pitches that the tests then do not use. False, with the reason, when espeak-ng
// or a file fails.
inline bool
EcrirePrises(const QString &dossier, QString *erreur, const QString &voix = QStringLiteral("fr+m3"))
{
    std::vector<Noms> prises;
    if (!DireLesPrises(voix, prises, erreur))
        return false;
    for (int p = 0; p < int(prises.size()); ++p) {
        for (int nom = 0; nom < Voix::NbNoms; ++nom) {
            const std::vector<float> prise = AvecSilence(prises[size_t(p)].mots[size_t(nom)]);
            if (!EcrirePrise(CheminDePrise(dossier, nom, p + 1),
                             prise.data(),
                             int(prise.size()),
                             erreur))
                return false;
        }
    }
    return true;
}

struct MotPlace
{
    int nom = 0;
    qint64 debut = 0; // samples
    qint64 fin = 0;
};

struct Enregistrement
{
    std::vector<float> audio;
    std::vector<MotPlace> mots;
    std::vector<std::pair<qint64, qint64>> clics; // samples
};

// `suite` said at `parSeconde` names a second (each one starting on its beat, running into
// the next when longer), or one at a time with 1.5 s of quiet after each when 0.
inline Enregistrement Composer(const Noms &noms, const std::vector<int> &suite, double parSeconde)
{
    Enregistrement e;
    const qint64 avant = Voix::Frequence / 2;
    qint64 position = avant;
    for (size_t i = 0; i < suite.size(); ++i) {
        const std::vector<float> &mot = noms.mots[size_t(suite[i])];
        if (parSeconde > 0)
            position = avant + qint64(std::llround(double(i) * Voix::Frequence / parSeconde));
        MotPlace m{suite[i], position, position + qint64(mot.size())};
        if (e.audio.size() < size_t(m.fin))
            e.audio.resize(size_t(m.fin), 0.f);
        for (size_t n = 0; n < mot.size(); ++n)
            e.audio[size_t(position) + n] += mot[n];
        e.mots.push_back(m);
        if (parSeconde <= 0)
            position = m.fin + qint64(1.5 * Voix::Frequence);
    }
    e.audio.resize(e.audio.size() + size_t(Voix::Frequence), 0.f);
    return e;
}

inline double Rms(const std::vector<float> &a, qint64 debut, qint64 fin)
{
    double somme = 0;
    for (qint64 n = debut; n < fin; ++n)
        somme += double(a[size_t(n)]) * a[size_t(n)];
    return fin > debut ? std::sqrt(somme / double(fin - debut)) : 0;
}

// The voice's level: over its words only.
inline double RmsDesMots(const Enregistrement &e)
{
    double somme = 0;
    qint64 nb = 0;
    for (const MotPlace &m : e.mots) {
        const double r = Rms(e.audio, m.debut, m.fin);
        somme += r * r * double(m.fin - m.debut);
        nb += m.fin - m.debut;
    }
    return nb > 0 ? std::sqrt(somme / double(nb)) : 0;
}

inline double Crete(const std::vector<float> &a)
{
    float crete = 0;
    for (float x : a)
        crete = std::max(crete, std::abs(x));
    return crete;
}

// The metronome's click every `periode` seconds, its peak `sousLaVoix` dB under the voice's.
inline void
AjouterClics(Enregistrement &e, const std::vector<float> &clic, double periode, double sousLaVoix)
{
    const double gain
            = Crete(e.audio) / std::max(Crete(clic), 1e-9) * std::pow(10.0, -sousLaVoix / 20);
    const qint64 pas = qint64(periode * Voix::Frequence);
    for (qint64 debut = pas / 3; debut + qint64(clic.size()) < qint64(e.audio.size());
         debut += pas) {
        for (size_t n = 0; n < clic.size(); ++n)
            e.audio[size_t(debut) + n] += float(gain * clic[n]);
        e.clics.push_back({debut, debut + qint64(clic.size())});
    }
}

// White noise `rsb` dB under the voice's level over its words.
inline void AjouterBruit(Enregistrement &e, double rsb, unsigned graine)
{
    std::mt19937 generateur(graine);
    std::normal_distribution<float> loi(0.f, float(RmsDesMots(e) * std::pow(10.0, -rsb / 20)));
    for (float &x : e.audio)
        x += loi(generateur);
}

// Pink noise (-3 dB an octave, as a room's hum and traffic) `rsb` dB under the voice's level
// over its words.
inline void AjouterBruitRose(Enregistrement &e, double rsb, unsigned graine)
{
    std::mt19937 generateur(graine);
    std::normal_distribution<double> loi(0.0, 1.0);
    // Paul Kellet's filter, then scaled to the level asked.
    std::vector<double> rose(e.audio.size());
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    double carres = 0;
    for (double &x : rose) {
        const double blanc = loi(generateur);
        b0 = 0.99886 * b0 + blanc * 0.0555179;
        b1 = 0.99332 * b1 + blanc * 0.0750759;
        b2 = 0.96900 * b2 + blanc * 0.1538520;
        b3 = 0.86650 * b3 + blanc * 0.3104856;
        b4 = 0.55000 * b4 + blanc * 0.5329522;
        b5 = -0.7616 * b5 - blanc * 0.0168980;
        x = b0 + b1 + b2 + b3 + b4 + b5 + b6 + blanc * 0.5362;
        b6 = blanc * 0.115926;
        carres += x * x;
    }
    const double rms = std::sqrt(carres / double(std::max<size_t>(rose.size(), 1)));
    const double gain = RmsDesMots(e) * std::pow(10.0, -rsb / 20) / std::max(rms, 1e-12);
    for (size_t n = 0; n < rose.size(); ++n)
        e.audio[n] += float(gain * rose[n]);
}

// A room of sox's `reverb`: `reverberance` 13, 29 and 42 give about 0.3, 0.6 and 1.0 s of
// reverberation (RT60, from the decay of an impulse). The dry sound stays, as in a room; the
// length is kept, the tail cut where the recording ends.
inline bool Reverberer(std::vector<float> &son, int reverberance, QString *erreur = nullptr)
{
    if (reverberance <= 0 || son.empty())
        return true;
    QProcess sox;
    const QStringList brut = FormatBrut();
    sox.start(QStringLiteral("sox"),
              brut + QStringList{QStringLiteral("-")} + brut
                      + QStringList{QStringLiteral("-"),
                                    QStringLiteral("reverb"),
                                    QString::number(reverberance)});
    sox.write(reinterpret_cast<const char *>(son.data()), qint64(son.size() * sizeof(float)));
    sox.closeWriteChannel();
    if (!sox.waitForFinished(60000) || sox.exitCode() != 0) {
        if (erreur)
            *erreur = QStringLiteral("sox reverb failed: ")
                      + QString::fromLocal8Bit(sox.readAllStandardError());
        return false;
    }
    const QByteArray sortie = sox.readAllStandardOutput();
    const size_t nb = std::min(size_t(sortie.size()) / sizeof(float), son.size());
    std::memcpy(son.data(), sortie.constData(), nb * sizeof(float));
    return true;
}

// A recording made in a room: reverberated, then with pink noise 20 dB under the voice.
inline bool DansLaSalle(
        Enregistrement &e, int reverberance, bool bruit, unsigned graine, QString *erreur = nullptr)
{
    if (!Reverberer(e.audio, reverberance, erreur))
        return false;
    if (bruit)
        AjouterBruitRose(e, 20, graine);
    return true;
}

// The takes enrolled as said in a room: each word padded with quiet, then in the room with
// the noise's seed `graine(prise, mot)`, asked once for each take in turn. False, with the word
// and the reason, when sox fails or a take is refused.
template<typename Prise, typename Graine>
inline bool EnrolerDansLaSalle(const std::vector<Prise> &prises,
                               int reverberance,
                               bool bruit,
                               Graine graine,
                               GabaritsVoix &gabarits,
                               QString *erreur)
{
    AnalyseVoix analyse;
    for (size_t p = 0; p < prises.size(); ++p) {
        for (int mot = 0; mot < int(prises[p].mots.size()); ++mot) {
            Enregistrement prise;
            prise.audio = AvecSilence(prises[p].mots[size_t(mot)]);
            prise.mots.push_back({mot, 0, qint64(prise.audio.size())});
            if (!DansLaSalle(prise, reverberance, bruit, graine(p, mot), erreur))
                return false;
            QString raison;
            if (!AjouterPrise(gabarits,
                              analyse,
                              mot,
                              int(p) + 1,
                              prise.audio.data(),
                              int(prise.audio.size()),
                              &raison)) {
                if (erreur)
                    *erreur = TexteDuMot(mot) + QStringLiteral(": ") + raison;
                return false;
            }
        }
    }
    PreparerGabarits(gabarits, analyse);
    return true;
}

// As the tests enroll in a room: each word's noise seeded by the word, a failure warned of.
template<typename Prise>
inline bool EnrolerDansLaSalle(const std::vector<Prise> &prises,
                               int reverberance,
                               bool bruit,
                               GabaritsVoix &gabarits)
{
    const auto graine = [](size_t, int mot) {
        return unsigned(mot + 1);
    };
    QString erreur;
    if (EnrolerDansLaSalle(prises, reverberance, bruit, graine, gabarits, &erreur))
        return true;
    qWarning("%s", qPrintable(erreur));
    return false;
}

// What the recogniser made of a recording, word by word.
struct Bilan
{
    int justes = 0;
    int fausses = 0;              // a name heard, and not the one said
    int incertains = 0;           // "say it again"
    int manques = 0;              // a word said, nothing heard
    int extras = 0;               // heard where no word was said, or twice for one word
    int extrasSurs = 0;           // of which given as answers
    std::vector<double> latences; // ms from a word's end to its answer

    int Mots() const { return justes + fausses + incertains + manques; }
    void Ajouter(const Bilan &b)
    {
        justes += b.justes;
        fausses += b.fausses;
        incertains += b.incertains;
        manques += b.manques;
        extras += b.extras;
        extrasSurs += b.extrasSurs;
        latences.insert(latences.end(), b.latences.begin(), b.latences.end());
    }
};

inline double Mediane(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double Centile(std::vector<double> v, double fraction)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(fraction * double(v.size())))];
}

// Runs `e` through a recogniser in blocks of 10 ms, from a clock of its own, and tallies each
// decision against the word it overlaps most. With `trace`, every word not heard right and every
// answer too many are written there, one line each, after `prefixe`; with `tout`, the right
// ones too.
inline Bilan Ecouter(ReconnaisseurVoix &reconnaisseur,
                     const Enregistrement &e,
                     bool porte,
                     std::FILE *trace = nullptr,
                     const char *prefixe = "",
                     bool tout = false)
{
    const Instant origine = Horloge::now();
    const auto instantDe = [&](qint64 n) {
        return origine + std::chrono::nanoseconds(n * 1'000'000'000 / Voix::Frequence);
    };
    const auto echantillonDe = [&](Instant t) {
        return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(t - origine).count()
                      * Voix::Frequence / 1'000'000'000);
    };
    std::vector<DecisionVoix> decisions;
    decisions.reserve(e.mots.size() * 2 + 16);
    reconnaisseur.setSortie([&](const DecisionVoix &d) { decisions.push_back(d); });
    if (porte) {
        reconnaisseur.setPorteClic([&](Instant debut, Instant fin) {
            const qint64 a = echantillonDe(debut);
            const qint64 b = echantillonDe(fin);
            // The click and its echo in the room: 10 ms after it.
            for (const auto &c : e.clics) {
                if (a < c.second + Voix::Frequence / 100 && b > c.first)
                    return true;
            }
            return false;
        });
    } else {
        reconnaisseur.setPorteClic(nullptr);
    }
    reconnaisseur.Reinitialiser();
    for (qint64 n = 0; n < qint64(e.audio.size()); n += Voix::Pas) {
        const int nb = int(std::min<qint64>(Voix::Pas, qint64(e.audio.size()) - n));
        reconnaisseur.Ecrire(e.audio.data() + n, nb, instantDe(n));
    }
    reconnaisseur.Terminer();
    reconnaisseur.setSortie(nullptr);
    reconnaisseur.setPorteClic(nullptr);

    Bilan bilan;
    std::vector<int> parMot(e.mots.size(), 0);
    const auto ms = [&](qint64 n) {
        return double(n) * 1000 / Voix::Frequence;
    };
    const auto tracer = [&](const char *quoi, const DecisionVoix &d, int mot) {
        if (!trace)
            return;
        std::fprintf(trace,
                     "%s %s: %s%s à %.0f–%.0f ms (réponse %.0f ms), distance %.2f, écart %.3f, "
                     "exigence %.2f%s, sous le dernier %.1f dB",
                     prefixe,
                     quoi,
                     NomEcrit(d.nom),
                     d.sur ? " sûr" : " incertain",
                     ms(echantillonDe(d.debut)),
                     ms(echantillonDe(d.fin)),
                     ms(echantillonDe(d.decision)),
                     double(d.distance),
                     double(d.ecart),
                     double(d.exigence),
                     d.dansLEcho ? ", dans l'écho" : "",
                     double(d.sousLeDernier));
        if (mot >= 0) {
            const MotPlace &m = e.mots[size_t(mot)];
            std::fprintf(trace,
                         "; dit %s à %.0f–%.0f ms (mot %d)",
                         NomEcrit(m.nom),
                         ms(m.debut),
                         ms(m.fin),
                         mot);
            if (mot > 0)
                std::fprintf(trace, " après %s", NomEcrit(e.mots[size_t(mot) - 1].nom));
        }
        std::fprintf(trace, "\n");
    };
    for (const DecisionVoix &d : decisions) {
        const qint64 a = echantillonDe(d.debut);
        const qint64 b = echantillonDe(d.fin);
        int mot = -1;
        qint64 recouvrement = 0;
        for (size_t m = 0; m < e.mots.size(); ++m) {
            const qint64 r = std::min(b, e.mots[m].fin) - std::max(a, e.mots[m].debut);
            if (r > recouvrement) {
                recouvrement = r;
                mot = int(m);
            }
        }
        if (mot < 0 || parMot[size_t(mot)]++ > 0) {
            ++bilan.extras;
            bilan.extrasSurs += d.sur ? 1 : 0;
            tracer("en trop", d, mot);
            continue;
        }
        const MotPlace &m = e.mots[size_t(mot)];
        if (!d.sur) {
            ++bilan.incertains;
            tracer("redite", d, mot);
        } else if (d.nom == m.nom) {
            ++bilan.justes;
            if (tout)
                tracer("juste", d, mot);
        } else {
            ++bilan.fausses;
            tracer("faux", d, mot);
        }
        bilan.latences.push_back(double(echantillonDe(d.decision) - m.fin) * 1000
                                 / Voix::Frequence);
    }
    for (size_t m = 0; m < parMot.size(); ++m) {
        bilan.manques += parMot[m] == 0 ? 1 : 0;
        if (trace && parMot[m] == 0) {
            std::fprintf(trace,
                         "%s manqué: %s à %.0f–%.0f ms (mot %zu)%s%s\n",
                         prefixe,
                         NomEcrit(e.mots[m].nom),
                         ms(e.mots[m].debut),
                         ms(e.mots[m].fin),
                         m,
                         m > 0 ? " après " : "",
                         m > 0 ? NomEcrit(e.mots[m - 1].nom) : "");
        }
    }
    return bilan;
}

// A name said with its accidental in one breath ("fa dièse"), the name alone (0), or "dièse"
// alone (`nom` -1), which answers nothing.
struct PhraseAlteree
{
    int nom = 0;
    int alteration = 0;
};

// Names and their accidentals mixed, "dièse" and "bémol" alone among them: `fois` times twelve.
inline std::vector<PhraseAlteree> PhrasesAlterees(unsigned graine, int fois = 1)
{
    std::mt19937 generateur(graine);
    std::vector<PhraseAlteree> phrases;
    for (int f = 0; f < fois; ++f) {
        std::vector<PhraseAlteree> tour;
        for (int nom = 0; nom < Voix::NbNoms; ++nom)
            tour.push_back({nom, int(generateur() % 3) - 1});
        tour.push_back({-1, 1});
        tour.push_back({-1, -1});
        for (int alteration : {1, -1, 1})
            tour.push_back({int(generateur() % Voix::NbNoms), alteration});
        std::shuffle(tour.begin(), tour.end(), generateur);
        phrases.insert(phrases.end(), tour.begin(), tour.end());
    }
    return phrases;
}

// The phrases said one by one, `pause` seconds apart; `e.mots` holds where each one is.
inline bool DireLesPhrases(const QString &voix,
                           int vitesse,
                           int hauteur,
                           const std::vector<PhraseAlteree> &phrases,
                           double pause,
                           Enregistrement &e,
                           QString *erreur)
{
    qint64 position = Voix::Frequence / 2;
    for (const PhraseAlteree &p : phrases) {
        QString texte;
        if (p.nom < 0)
            texte = TexteDuMot(p.alteration > 0 ? Voix::Diese : Voix::Bemol);
        else if (p.alteration == 0)
            texte = TexteDuMot(p.nom);
        else
            texte = TexteDuMot(p.nom) + QLatin1Char(' ')
                    + TexteDuMot(p.alteration > 0 ? Voix::Diese : Voix::Bemol);
        std::vector<float> son;
        if (!Dire(texte, voix, vitesse, hauteur, son, erreur))
            return false;
        e.audio.resize(size_t(position), 0.f);
        e.audio.insert(e.audio.end(), son.begin(), son.end());
        e.mots.push_back({p.nom, position, position + qint64(son.size())});
        position += qint64(son.size()) + qint64(pause * Voix::Frequence);
    }
    e.audio.resize(size_t(position), 0.f);
    return true;
}

// Runs `e` through the recogniser and the joining of accidentals, names waiting for theirs,
// in blocks of 10 ms, and tallies each answer against the phrase it ends in: right when its
// name and accidental are; a lone "dièse" that answers is one too many. The latency runs from
// the phrase's end to the moment its answer came out, the wait included. `ecarts`, when given:
// the ms from each name to the accidental after it in the same phrase, as the recogniser cut
// them; `fautes`: what was not heard right, phrase by phrase.
inline Bilan EcouterAlterees(ReconnaisseurVoix &reconnaisseur,
                             const Enregistrement &e,
                             const std::vector<PhraseAlteree> &phrases,
                             std::vector<qint64> *ecarts = nullptr,
                             QStringList *fautes = nullptr,
                             float ecartMin = ReglagesVoix{}.ecartMin)
{
    const Instant origine = Horloge::now();
    const auto echantillonDe = [&](Instant t) {
        return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(t - origine).count()
                      * Voix::Frequence / 1'000'000'000);
    };
    AlterationsVoix jonction(ecartMin);
    jonction.setAttendre(true);
    struct Sortie
    {
        DecisionVoix decision;
        qint64 entendus = 0;
    };
    std::vector<Sortie> sorties;
    std::vector<DecisionVoix> brutes; // every word the recogniser settled, for `fautes`
    qint64 entendus = 0;
    DecisionVoix precedente;
    reconnaisseur.setSortie([&](const DecisionVoix &d) {
        // Within one phrase: its words are less than a second apart.
        if (ecarts && EstAlteration(d.nom) && precedente.nom >= 0 && !EstAlteration(precedente.nom)
            && d.debut - precedente.fin < std::chrono::seconds(1)) {
            ecarts->push_back(
                    std::chrono::duration_cast<std::chrono::milliseconds>(d.debut - precedente.fin)
                            .count());
        }
        precedente = d;
        if (fautes)
            brutes.push_back(d);
        jonction.Entendre(d);
    });
    jonction.setSortie([&](const DecisionVoix &d) { sorties.push_back({d, entendus}); });
    reconnaisseur.Reinitialiser();
    for (qint64 n = 0; n < qint64(e.audio.size()); n += Voix::Pas) {
        const int nb = int(std::min<qint64>(Voix::Pas, qint64(e.audio.size()) - n));
        entendus = n + nb;
        reconnaisseur.Ecrire(
                e.audio.data() + n,
                nb,
                origine + std::chrono::nanoseconds(n * 1'000'000'000 / Voix::Frequence));
        jonction.Avancer(reconnaisseur.Entendu(), reconnaisseur.MotCommence());
    }
    reconnaisseur.Terminer();
    jonction.Liberer();
    reconnaisseur.setSortie(nullptr);

    const auto texte = [](int nom, int alteration) {
        return (nom < 0 ? QStringLiteral("-") : TexteDuMot(nom))
               + (alteration > 0   ? QStringLiteral("♯")
                  : alteration < 0 ? QStringLiteral("♭")
                                   : QString());
    };
    Bilan bilan;
    std::vector<int> parPhrase(phrases.size(), 0);
    for (const Sortie &s : sorties) {
        // The phrase it ends in: its start may reach back into the quiet before.
        const qint64 fin = echantillonDe(s.decision.fin);
        size_t i = 0;
        while (i + 1 < e.mots.size() && e.mots[i + 1].debut < fin)
            ++i;
        const PhraseAlteree &p = phrases[i];
        const QString dit = texte(s.decision.nom, s.decision.alteration)
                            + QStringLiteral(" (écart %1, exigence %2, puis %3)")
                                      .arg(double(s.decision.ecart), 0, 'f', 3)
                                      .arg(double(s.decision.exigence), 0, 'f', 2)
                                      .arg(s.decision.second >= 0 ? TexteDuMot(s.decision.second)
                                                                  : QStringLiteral("-"));
        if (p.nom < 0 || parPhrase[i]++ > 0) {
            ++bilan.extras;
            bilan.extrasSurs += s.decision.sur ? 1 : 0;
            if (fautes)
                *fautes << QStringLiteral("%1: %2 en trop").arg(i).arg(dit);
            continue;
        }
        if (!s.decision.sur) {
            ++bilan.incertains;
            if (fautes)
                *fautes << QStringLiteral("%1: %2 redemandé")
                                   .arg(i)
                                   .arg(texte(p.nom, p.alteration));
        } else if (s.decision.nom == p.nom && s.decision.alteration == p.alteration) {
            ++bilan.justes;
        } else {
            ++bilan.fausses;
            if (fautes)
                *fautes << QStringLiteral("%1: %2 pour %3")
                                   .arg(i)
                                   .arg(dit, texte(p.nom, p.alteration));
        }
        bilan.latences.push_back(double(s.entendus - e.mots[i].fin) * 1000 / Voix::Frequence);
    }
    for (size_t i = 0; i < phrases.size(); ++i) {
        if (phrases[i].nom >= 0 && parPhrase[i] == 0) {
            ++bilan.manques;
            if (fautes) {
                // What the recogniser heard there, and why nothing came of it.
                QStringList mots;
                for (const DecisionVoix &d : brutes) {
                    const qint64 fin = echantillonDe(d.fin);
                    if (fin > e.mots[i].debut && fin <= e.mots[i].fin + Voix::Frequence)
                        mots << QStringLiteral("%1%2 %3-%4 ms")
                                        .arg(TexteDuMot(d.nom),
                                             d.sur ? QString() : QStringLiteral("?"))
                                        .arg(echantillonDe(d.debut) * 1000 / Voix::Frequence)
                                        .arg(fin * 1000 / Voix::Frequence);
                }
                *fautes << QStringLiteral("%1: %2 manqué (%3-%4 ms ; entendu : %5)")
                                   .arg(i)
                                   .arg(texte(phrases[i].nom, phrases[i].alteration))
                                   .arg(e.mots[i].debut * 1000 / Voix::Frequence)
                                   .arg(e.mots[i].fin * 1000 / Voix::Frequence)
                                   .arg(mots.join(QStringLiteral(", ")));
            }
        }
    }
    return bilan;
}

// Every name three times, in an order that mixes them and never repeats one at once.
inline std::vector<int> Suite(unsigned graine, int fois = 3)
{
    std::vector<int> suite;
    std::mt19937 generateur(graine);
    for (int f = 0; f < fois; ++f) {
        std::vector<int> tour = {0, 1, 2, 3, 4, 5, 6};
        std::shuffle(tour.begin(), tour.end(), generateur);
        if (!suite.empty() && suite.back() == tour.front())
            std::swap(tour.front(), tour.back());
        suite.insert(suite.end(), tour.begin(), tour.end());
    }
    return suite;
}

} // namespace Synthese
