#pragma once

#include "engine/ponderation.h"
#include "inputs/entree.h"
#include "journal/lecture.h"
#include "settings/extras.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class PresentateurMessages;
class QComboBox;
class QLabel;
class QShowEvent;
class ReglagesEcoute;

namespace Ui {
class TPreferences;
}

// The rules of the "Préférences" dialog without its window: the values it shows, which of its
// controls can be used, and what "Ok" does. The dialog only copies between them and its
// controls.
class ReglesPreferences
{
public:
    explicit ReglesPreferences(Extras &extras);

    // Each opening shows the settings in force.
    void Ouvrir() { brouillon = m_extras; }
    // The accent is played by the integrated output alone.
    bool AccentDisponible() const { return brouillon.Metronome == SortieMetronome::integre; }
    // Only the inputs that hear the octave can ignore it.
    bool OctaveDisponible() const { return GenreDe(brouillon.Verif).entendOctave; }

    // The keyboards to choose from, with what the list's first entry says: the first keyboard
    // found. A keyboard chosen earlier and not plugged in now stays in the list, so that
    // confirming the dialog does not forget it.
    struct ChoixMidi
    {
        QString nom;   // as stored; empty: the first keyboard found
        QString texte; // as shown
    };
    QList<ChoixMidi> ChoixDesClaviers(const Appareils &claviers) const;
    // "Ok": the values shown become the settings in force and are stored in the group [Extras].
    // When they cannot be stored, they stay in force until the program ends, and the French
    // message to show is returned; otherwise an empty text.
    QString Confirmer();

    // The grand staff's ranges can be chosen while it is the clef chosen.
    bool EtenduesDisponibles() const { return brouillon.Cle == CleChoisie::piano; }
    // The ranges shown, as each staff's clef writes them. A range upside down is refused and the
    // draft keeps the one before: the French message says which and what to do (empty when
    // both are taken).
    QString ChoisirEtendues(const EtenduePortee &sol, const EtenduePortee &fa);

    Extras brouillon;

private:
    Extras &m_extras;
};

// "Préférences…": the program's own settings, beyond the training parameters, a group box per
// subject. "Ok" stores them; "Annuler", Escape and the close box change nothing.
class TPreferences : public QDialog
{
    Q_OBJECT

public:
    explicit TPreferences(Extras &extras, QWidget *parent = nullptr);
    ~TPreferences() override;

    void setPresentateur(PresentateurMessages *presentateur);
    // Where the MIDI keyboards are listed from, each time the dialog opens (tests give their
    // own).
    void setListeMidi(std::function<Appareils()> liste);
    // Where the takes of "Ma voix…" are kept (tests give their own).
    void setDossierVoix(const QString &dossier);
    // The training parameters' clef and range: « Notes à travailler… » offers the range's notes
    // on the staff of the clef in force.
    void setExercice(TypeDeCle cle, NumeroNote bas, NumeroNote haut);
    // Where « Mes notes faibles » reads the latest answers (the journal; tests give their own).
    using LectureStatistiques = ::LectureStatistiques;
    void setStatistiques(LectureStatistiques lire);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Montrer();
    void MontrerReglagesMicro();
    void MontrerEtatVoix();
    void Relire();
    QString RelireEtendues();
    void btOkClick();
    void btMaVoixClick();
    void btNotesChoisiesClick();
    void MontrerNotesChoisies();
    void PreparerEtendues();
    void MontrerEtendues();

    std::unique_ptr<Ui::TPreferences> m_ui;
    ReglesPreferences m_regles;
    PresentateurMessages *m_presentateur = nullptr;
    std::function<Appareils()> m_listeMidi;
    ReglagesEcoute *m_reglagesMicro = nullptr; // made at the first opening, from its module
    QLabel *m_sansMicro = nullptr;             // why they could not be made
    QString m_dossierVoix;
    TypeDeCle m_cle = TypeDeCle::sol;
    NumeroNote m_bas = 0;
    NumeroNote m_haut = 0;
    LectureStatistiques m_statistiques;
    // The grand staff's ranges: each staff's lowest and highest note.
    QComboBox *m_solBasse = nullptr;
    QComboBox *m_solHaute = nullptr;
    QComboBox *m_faBasse = nullptr;
    QComboBox *m_faHaute = nullptr;
    QWidget *m_contenu = nullptr; // what scrolls: every group box
};
