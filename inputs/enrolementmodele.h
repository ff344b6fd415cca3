#pragma once

#include "inputs/voixgabarits.h"

#include <QString>

#include <array>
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

    // Reads every take of the folder again.
    void Actualiser();
    const Prise &PriseDe(int nom, int prise) const;
    // The text of a take's cell: "prête", "à enregistrer" or "inutilisable".
    QString TexteDe(int nom, int prise) const;

    // The first take that is not ready, name by name: false when all 21 are.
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
    std::array<std::array<Prise, Voix::PrisesParNom>, Voix::NbNoms> m_prises{};
};

// One take being recorded from the microphone, at its own rate: its level as it comes, then
// the take at 16 kHz.
class EnregistreurPrise
{
public:
    static constexpr double DureeSecondes = 2.0;

    void Commencer(int frequence);
    // Takes samples until the take is long enough; returns true once it is.
    bool Ajouter(const float *echantillons, int nb);
    bool EnCours() const { return m_frequence > 0 && !Fini(); }
    bool Fini() const;
    // dB under full scale of the last block, -100 for silence.
    float Niveau() const { return m_niveau; }
    // The take brought to 16 kHz; empty before it is finished.
    std::vector<float> Prise() const;

private:
    int m_frequence = 0;
    std::vector<float> m_brut;
    float m_niveau = -100;
};
