#pragma once

#include "inputs/voixanalyse.h"
#include "settings/dossiers.h"
#include "settings/extras.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace Voix {
inline constexpr int NbNoms = 7;
// After the names, the two words that alter the name said before them: "dièse" and "bémol".
// They are taken only for a display that may show altered notes.
inline constexpr int Diese = 7;
inline constexpr int Bemol = 8;
inline constexpr int NbMots = 9;
inline constexpr int PrisesParNom = 3;
// A take is the name and a breath around it: longer than this, it is not one name.
inline constexpr int TramesMaxParGabarit = 150;
inline constexpr int TramesMinParGabarit = 8;
// The decay of a room without echo, in dB a frame: the sound falls to the floor at once.
inline constexpr float DecroissanceSeche = 6;
// A room's echo is looked for from where a word's sound has fallen this far (dB) under its
// loudest frame: before, it is the word's own fading.
inline constexpr float ChuteDebutEcho = 12;
} // namespace Voix

// The file name part of each word: "do", "re", "mi", "fa", "sol", "la", "si", "diese", "bemol".
QString NomDeFichierVoix(int nom);
// The word as the learner reads it: "do", "ré" … "dièse", "bémol".
QString TexteDuNomVoix(int nom);
// Whether `mot` is "dièse" or "bémol", and the semitones it adds to the name before it.
inline bool EstAlteration(int mot)
{
    return mot == Voix::Diese || mot == Voix::Bemol;
}
inline int AlterationDuMot(int mot)
{
    return mot == Voix::Diese ? 1 : mot == Voix::Bemol ? -1 : 0;
}

// "<dossier>/<nom>-<prise>.wav", `prise` from 1 to 3.
QString CheminDePrise(const QString &dossier, int nom, int prise);

// Reads a take: 16-bit (or float) mono WAV at 16 kHz. On failure returns false and fills
// `erreur` with the French reason.
bool LirePrise(const QString &chemin, std::vector<float> &echantillons, QString *erreur);
// Writes a take as 16-bit mono WAV at 16 kHz, through a temporary file so that a failed write
// never leaves half a take.
bool EcrirePrise(const QString &chemin, const float *echantillons, int nb, QString *erreur);

// One take of one name, cut to the word and ready to compare.
struct GabaritVoix
{
    int nom = 0;   // 0 (do) to 6 (si), or Voix::Diese, Voix::Bemol
    int prise = 1; // 1 to 3
    int longueur = 0;
    float niveau = 0;                  // dB: the word's loud frames, in band
    float decroissance = 0;            // dB a frame that the room's echo fell after it; 0: none
    int longueurAvantEcho = 0;         // frames up to where the echo starts, when there is one
    SpectreVoix bruit{};               // the take's quietest frames: the room's noise in it
    std::vector<SpectreVoix> spectres; // the take's own power spectra
    std::vector<CepstreVoix> cepstres; // with the current noise added
    std::vector<TraitsVoix> traits;    // cepstra and deltas, scaled
};

// Every take of the learner's voice, with the scale that makes each feature count alike.
struct GabaritsVoix
{
    std::vector<GabaritVoix> gabarits;
    TraitsVoix echelle{}; // multiplies each feature, live and stored alike
    float niveau = 0;     // dB: the takes' mean level
    // dB a frame that the echo of a word falls in the learner's room, from the takes' tails:
    // steep in a dry room, 0.6 or so where the echo lasts a second.
    float decroissance = Voix::DecroissanceSeche;

    // Takes per word.
    std::array<int, Voix::NbMots> Prises() const;
    // Whether every name has at least one take; otherwise `raison` says which are missing.
    bool Complets(QString *raison = nullptr) const;
    // Whether "dièse" and "bémol" have a take each; otherwise `raison` says what to do.
    bool AlterationsCompletes(QString *raison = nullptr) const;
};

// Finds the word in a take: from its first to its last loud frame, with a little of the
// quiet around it. False, with the French reason, when it holds no word that can be used.
// `decroissance`, when given: how fast an echo after the word fell, in dB a frame (0: none that
// could be told); `finAvantEcho`: where the word ends when that echo is the room's.
bool RognerPrise(const AnalyseComplete &analyse,
                 int &debut,
                 int &fin,
                 QString *erreur,
                 float *decroissance = nullptr,
                 int *finAvantEcho = nullptr);

// How fast the sound falls in `energie` (dB a frame, from the frame after a word's end), over
// the frames that stand 3 dB clear of `plancher`: the slope of their least-squares line. 0 when
// it does not fall 6 dB in five frames or more along a line: a dry room, where a word drops to
// the floor, or a word's own ending.
float DecroissanceApres(const float *energie, int nb, float plancher);

// Adds one take from its samples (16 kHz). False, with the French reason, when it is unusable.
bool AjouterPrise(GabaritsVoix &gabarits,
                  AnalyseVoix &analyse,
                  int nom,
                  int prise,
                  const float *echantillons,
                  int nb,
                  QString *erreur);

// Sets the scale of the features from all takes, then their features without noise; when most
// takes tell of a room's echo, each take ends where its echo begins. Call after the last
// AjouterPrise.
void PreparerGabarits(GabaritsVoix &gabarits, AnalyseVoix &analyse);

// Recomputes every take's features as heard through `bruit` (a power spectrum), scaled by
// `gain`: a take then sounds as the same word would in the room now. Allocates nothing.
void CompenserGabarits(GabaritsVoix &gabarits,
                       AnalyseVoix &analyse,
                       const SpectreVoix &bruit,
                       float gain);

// What loading the takes of a folder gave: the takes that could be used, and a French message
// for each one that could not (a missing take is no error when its name has another).
struct ChargementVoix
{
    GabaritsVoix gabarits;
    QStringList erreurs;
    QString cause; // the folder itself cannot be read: why, and what to do; empty otherwise
};
// With `alterations`, the takes of "dièse" and "bémol" too: without, what is heard is the
// seven names alone, as before those two words were enrolled.
ChargementVoix ChargerPrises(const QString &dossier = DossierDesPrises(), bool alterations = false);

// Whether checking by voice can start: every name has at least one usable take, and with
// `alterations` "dièse" and "bémol" too. Otherwise false, with the French reason for the learner.
bool VoixPrete(QString *raison,
               const QString &dossier = DossierDesPrises(),
               bool alterations = false);
