#pragma once

#include "inputs/voixbruit.h"
#include "inputs/voixgabarits.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

// What "Ma voix…" knows of the learner's takes, without a window: which take of which name
// is there and usable, which one to ask for next, and the recording of one take.
class ModeleEnrolement
{
public:
    enum class Etat : quint8 { absente, prete, inutilisable };

    struct Prise
    {
        Etat etat = Etat::absente;
        QString message; // why an unusable take cannot be used, in French
    };

    explicit ModeleEnrolement(const QString &dossier = DossierDesPrises());

    const QString &Dossier() const { return m_dossier; }

    // Whether "dièse" and "bémol" are asked for too, after the names: for a key or accidentals,
    // or when the learner wants them.
    void setAlterations(bool alterations) { m_alterations = alterations; }
    bool Alterations() const { return m_alterations; }
    // The takes asked for: 21, or 27 with "dièse" and "bémol".
    int PrisesDemandees() const;

    // Reads every take of the folder again.
    void Actualiser();
    const Prise &PriseDe(int nom, int prise) const;
    // The text of a take's cell: "prête", "à enregistrer" or "inutilisable".
    QString TexteDe(int nom, int prise) const;

    // The first take that is not ready, the seven names in turn, three times, then "dièse" and
    // "bémol" in turn, three times, when they are asked for: false when all are.
    bool Suivante(int &nom, int &prise) const;
    // "Dites « ré » (prise 2 sur 3)."
    static QString Consigne(int nom, int prise);

    // Whether checking by voice can start; otherwise `raison` says what is missing.
    bool Complet(QString *raison = nullptr) const;

    // Keeps one take (16 kHz samples, the quiet around the word included) after checking that
    // it holds a word. False, with the French reason, when it is not kept.
    bool Garder(int nom, int prise, const std::vector<float> &echantillons, QString *erreur);
    bool Supprimer(int nom, int prise, QString *erreur);

private:
    QString m_dossier;
    bool m_alterations = false;
    std::array<std::array<Prise, Voix::PrisesParNom>, Voix::NbMots> m_prises{};
};

// Cuts takes out of what the microphone hears without a pause: each word the learner says,
// with a quarter second of the room before it and its echo after it, at 16 kHz. A word starts
// when the voice stands out of the room's floor and ends when it has been quiet for a quarter
// second, or faded into the echo. Made on the window's thread; allocates.
class DecoupeurPrises
{
public:
    DecoupeurPrises();
    ~DecoupeurPrises();
    DecoupeurPrises(const DecoupeurPrises &) = delete;
    DecoupeurPrises &operator=(const DecoupeurPrises &) = delete;

    // Forgets what was heard; the samples come at `frequence` from now on.
    void Commencer(int frequence);
    // Takes samples; returns true when a take is complete, to be had with Prise().
    bool Ajouter(const float *echantillons, int nb);
    // The last take completed, 16 kHz; empty when none. Taking it empties it.
    std::vector<float> Prise();
    // dB under full scale of the last block, -100 for silence.
    float Niveau() const { return m_niveau; }
    // A word is being heard now.
    bool DansUnMot() const { return m_debutMot >= 0; }

private:
    struct Conversion;

    void Analyser();

    std::unique_ptr<Conversion> m_conversion;
    AnalyseVoix m_analyse;
    PlancherVoix m_plancher;
    std::vector<float> m_sons; // 16 kHz, since the last take or the last half second
    qint64 m_analysees = 0;    // frames analysed in m_sons
    int m_consecutives = 0;    // loud frames in a row
    qint64 m_debutMot = -1;    // frame where the word began; -1: none
    int m_calmes = 0;
    int m_fortes = 0; // loud frames of the word
    float m_crete = -1000;
    std::vector<float> m_prise;
    float m_niveau = -100;
};
