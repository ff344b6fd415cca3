#pragma once

#include "inputs/entree.h"

#include <QString>
#include <Qt>

#include <optional>

// The note name (0 = do … 6 = si) that a key of the computer keyboard names, taken from the key
// and not from the character it types, so that every layout works: the letters D R M F S L I
// (Do Ré Mi Fa Sol La sI) wherever the layout puts them, in either case; the digits 1 to 7 on
// the keypad and on the number row, where an AZERTY keyboard types & é " ' ( - è without
// Shift. A key held with Ctrl, Alt or Meta names nothing: it belongs to the window's shortcuts.
std::optional<int> NomDeLaTouche(int touche, Qt::KeyboardModifiers modificateurs);

// The keys that name `nom` (0 = do … 6 = si), as a learner reads them: "D, 1".
QString TouchesDuNom(int nom);

// Answers typed on the computer's keyboard or clicked on the note buttons: names, without an
// octave, stamped when they reach the program.
class EntreeClavier : public Entree
{
    Q_OBJECT

public:
    using Entree::Entree;

    bool Ouvrir(const Extras &extras, QString *erreur) override;
    void Fermer() override { m_ouverte = false; }
    bool Touche(int touche, Qt::KeyboardModifiers modificateurs) override;
    void Bouton(int nom) override;

private:
    void Nommer(int nom, EntreeReponse entree);

    bool m_ouverte = false;
};
