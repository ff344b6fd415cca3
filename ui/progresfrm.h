#pragma once

#include "journal/lecture.h"
#include "settings/extras.h"
#include "settings/parametres.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class TProgres;
}

class Journal;
class PorteeProgres;
class PresentateurMessages;

// Asks a yes-or-no question in a modal box; true for yes.
bool DemanderConfirmation(QWidget *parent, const QString &question, const QString &oui);

// "Outils › Progrès…": for the clef chosen in it, the staff with every note coloured by how
// well it is read, accuracy and median response time day by day, and the ten weakest notes.
// A learner who reads in keys also chooses the key: each note is then counted and named as
// that key spells it.
// It reads the journal through a connection of its own; clearing goes through the journal's
// writer.
class TProgres : public QDialog
{
    Q_OBJECT

public:
    // Opens on the clef in force and the key of `extras`, with the range of `parametres` shown
    // whole.
    TProgres(Journal &journal,
             const Parametres &parametres,
             const Extras &extras = {},
             QWidget *parent = nullptr);
    ~TProgres() override;

    TypeDeCle Cle() const;
    void ChoisirCle(TypeDeCle cle);
    // The key chosen; 0 when the choice is not offered.
    int Armure() const;
    void ChoisirArmure(int armure);
    // Reads the journal again for the clef chosen.
    void Charger();

    // The notes shown for a clef: every note practised in it, the range of the parameters when
    // they are of that clef, else the staff and a ledger line either side.
    Etendue EtendueAffichee(LectureJournal &lecture, TypeDeCle cle) const;

    // Writes the whole journal as CSV to `fichier`. On failure tells the user and returns false.
    bool Exporter(const QString &fichier);

    PorteeProgres &Portee() const;

    // The clearing question, and the messages: tests answer in their place.
    std::function<bool(QWidget *, const QString &, const QString &)> confirmer
            = DemanderConfirmation;
    PresentateurMessages *messages = nullptr; // null: the program's modal box

private:
    void BtExporterClick();
    void BtEffacerClick();
    void AfficherBilan(const std::vector<BilanJour> &jours, const QString &erreur);
    void AfficherCourbes(const std::vector<BilanJour> &jours);
    void AfficherFaibles(const std::vector<StatistiqueNote> &statistiques);
    void Dire(const QString &message);

    std::unique_ptr<Ui::TProgres> ui;
    Journal &m_journal;
    Parametres m_parametres;
    TypeDeCle m_cleEnVigueur;
    bool m_armureVisible = false;
};

// Shows a new progress window over `parent`, not modal, freed when closed.
TProgres *MontrerProgres(Journal &journal,
                         const Parametres &parametres,
                         const Extras &extras,
                         QWidget *parent);
