#pragma once

#include "engine/ponderation.h"
#include "inputs/entree.h"
#include "journal/journal.h"
#include "practice/resume.h"
#include "practice/seance.h"
#include "settings/extras.h"
#include "settings/parametres.h"
#include "sound/notejuste.h"

#include <QObject>
#include <QRect>
#include <QTimer>

#include <chrono>

#include <memory>
#include <optional>
#include <vector>

class Exercice;

// The answers of a checked exercise, whatever their input: the input chosen in "Préférences…"
// opened for the run, its answers checked and marked on the staff, each display kept in the
// practice journal. With checking off it does nothing at all.
class GestionDesReponses : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds VueDeLaDerniereMarque{400};

    GestionDesReponses(Exercice &exercice,
                       const Parametres &parametres,
                       const Extras &extras,
                       QObject *parent = nullptr);
    ~GestionDesReponses() override;

    // "Lancer": when answers are checked, opens the chosen input and starts the checker and
    // the journal; `porte` tells the inputs that hear the room when the program's own
    // metronome clicks. Also prepares the draw of pitches: weighted from the journal when the
    // learner asked to insist on difficult notes. When the input cannot answer, or the journal
    // cannot be written, nothing is checked and the French message says why and what to do;
    // empty otherwise. With `verifier` false the run is not checked, whatever the settings.
    QString Demarrer(const PorteClic &porte = {}, bool verifier = true);
    // "Stopper": the run ends, the staff keeps its marks and the notes nobody named turn grey.
    void Arreter();
    // The exercise has just drawn a display, shown from `apparition`.
    void NouvelAffichage(Instant apparition);
    // A key typed to the main window: true when the keyboard's input took it as an answer.
    bool Touche(int touche, Qt::KeyboardModifiers modificateurs);
    // A note button clicked, with the accidental chosen beside it.
    void Bouton(int nom, int alteration = 0);

    // This run checks answers.
    bool Verifie() const { return m_verifie; }
    // Whether the timer may bring the next display: always, but when the reader goes at their
    // own pace and the display in progress still waits for answers.
    bool AffichageAuTop() const;
    // The score line; empty while answers are not checked.
    QString TexteDuScore() const;
    // Where the note that the next answer goes to stands on the surface; empty when none.
    QRect ProchaineNote() const;
    // The notes that the display in progress asks for, and the run's counts.
    const Verificateur &verificateur() const { return m_seance.verificateur(); }

    // The journal, opened on first use.
    Journal &journal();

signals:
    // Marks changed these pixels of the surface.
    void surfaceChangee(const QRect &zone);
    void scoreChange();
    // Every note of the display is answered and the reader goes at their own pace: once the
    // last mark has been seen for `VueDeLaDerniereMarque`.
    void affichageSuivant();
    // A name was heard and none stood out: the learner is asked to say it again.
    void incertain();
    // A checked run stopped: what it came to, in rich text, for the panel shown then.
    void bilan(const QString &texte);
    // Something the learner should know, in French, once: the journal set aside or off, the
    // microphone lost during a run.
    void avertissement(const QString &message);

private:
    void Repondre(const Reponse &reponse);
    void Noter(const ReleveAffichage &releve);
    QString OuvrirEntree(const PorteClic &porte);
    void FermerEntree();
    // The right note's output, when the learner asked to hear it: opened for a checked run.
    // On failure the run goes on without it, and `raison` is what to tell the learner.
    void OuvrirNoteJuste(QString *raison);
    void FaireEntendre(const NoteAttendue &attendue);
    // The draw of the grand staff's notes, when the learner insists on difficult notes or
    // chose some; none: uniform over both ranges.
    std::optional<Ponderation> TirageDeLaGrandePortee(QString *horsEtendue) const;
    void EntreePerdue(const QString &message);
    void EntreeRetrouvee(const QString &message);

    Exercice &m_exercice;
    const Parametres &m_parametres;
    const Extras &m_extras;
    SeanceVerifiee m_seance;
    std::unique_ptr<Journal> m_journal;
    std::unique_ptr<Entree> m_entree;
    std::unique_ptr<NoteJuste> m_noteJuste;         // made the first time a run asks for it
    Verification m_genreEntree = Verification::non; // what m_entree was made for
    std::vector<LigneJournal> m_lignes;
    const ReleveAffichage &EnSonsDeSol(const ReleveAffichage &releve);
    ReleveAffichage m_releveSonnant;
    NotesRatees m_ratees;
    QTimer m_suite; // the last mark of a display answered at the reader's pace, seen
    bool m_verifie = false;
    bool m_scoreAffiche = false; // from a checked run's start until the next unchecked one
    QString m_etatEntree;        // shown instead of the score while the input has nothing to give
    // The input was lost during the run: nothing is checked nor journaled until it is back and
    // a new display opens.
    bool m_entreePerdue = false;
    bool m_horsVerification = false;
};
