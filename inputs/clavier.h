#pragma once

#include "inputs/entree.h"

#include <QString>
#include <QTimer>
#include <Qt>

#include <chrono>
#include <optional>

// The note name (0 = do … 6 = si) that a key of the computer keyboard names, taken from the key
// and not from the character it types, so that every layout works: the letters D R M F S L I
// (Do Ré Mi Fa Sol La sI) wherever the layout puts them, in either case; the digits 1 to 7 on
// the keypad and on the number row, where an AZERTY keyboard types & é " ' ( - è without
// Shift. A key held with Ctrl, Alt or Meta names nothing: it belongs to the window's shortcuts.
std::optional<int> NomDeLaTouche(int touche, Qt::KeyboardModifiers modificateurs);

// The accidental that a key typed after a name gives it: +1 for + and #, −1 for - and b, 0 for
// = (a natural, said outright); none for any other key, and for a key held with Ctrl, Alt or
// Meta.
std::optional<int> AlterationDeLaTouche(int touche, Qt::KeyboardModifiers modificateurs);

// A name typed, waiting for the accidental that may follow it. Window-free; the keyboard's
// input keeps one and decides when a name waits.
class SaisieAlteree
{
public:
    // Holds `nom`; the name held before goes out as it was typed.
    std::optional<Reponse> Nom(const Reponse &nom);
    // The name held goes out with `alteration`; none when no name waits.
    std::optional<Reponse> Alterer(int alteration);
    // The name held goes out as typed: its wait is over.
    std::optional<Reponse> Liberer();
    bool EnAttente() const { return m_tenue.has_value(); }

private:
    std::optional<Reponse> m_tenue;
};

// The keys that name `nom` (0 = do … 6 = si), as a learner reads them: "D, 1".
QString TouchesDuNom(int nom);

// Answers typed on the computer's keyboard or clicked on the note buttons: names, without an
// octave, stamped when they reach the program. While the display may ask an altered note (it
// shows one, or the exercise has a key or accidentals), a typed name waits `Attente` (or until
// the next name) for its accidental, and keeps the moment it was typed; otherwise it answers at
// once, and a key of an accidental names nothing (on an AZERTY keyboard, - is La's key).
class EntreeClavier : public Entree
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds Attente{300};

    explicit EntreeClavier(QObject *parent = nullptr);

    bool Ouvrir(const Extras &extras, QString *erreur) override;
    void Fermer() override;
    bool Touche(int touche, Qt::KeyboardModifiers modificateurs) override;
    void Bouton(int nom, int alteration = 0) override;
    void NouvelAffichage(bool alterations) override;

    // How long a typed name waits for its accidental: `Attente` but in tests.
    void setAttente(std::chrono::milliseconds attente) { m_attente.setInterval(attente); }

private:
    Reponse Nom(int nom, int alteration, EntreeReponse entree) const;
    void Emettre(const std::optional<Reponse> &r);

    bool m_ouverte = false;
    bool m_alterations = false; // the display may ask an altered note: names wait
    SaisieAlteree m_saisie;
    QTimer m_attente;
};
