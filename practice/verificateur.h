#pragma once

#include "engine/contenu.h"
#include "practice/reponse.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// One note that the reader must name: where the display drew it, and its pitch.
struct NoteAttendue
{
    qint16 indice = 0; // its entry in ContenuAffichage::entrees
    NumeroNote note = 0;
    qint8 alteration = 0; // as EntreeAffichee::alteration
    // The clef of its staff on the grand staff, in which its number and a pitch played for it
    // are read; none: the run's clef.
    std::optional<TypeDeCle> cle = std::nullopt;
};

// The notes of one display that the reader must name, in the order they are named.
struct NotesAttendues
{
    std::array<NoteAttendue, ContenuAffichage::Capacite> notes{};
    int nb = 0;
};

// Rests are skipped. In offset reading the reader names bar 1 while reading bar 2, so a display
// expects the notes of its first bar only; otherwise every note, from left to right.
NotesAttendues NotesAttenduesDe(const ContenuAffichage &contenu, bool lectureDecalee);

// The display shows a note raised or lowered by its key or an accidental: a name may need one.
bool AlterationsDans(const ContenuAffichage &contenu);

// What became of one answer, or of one expected note that got none. The same row serves as the
// verdict of an answer and as a line of a display's record for the practice journal.
struct Verdict
{
    IssueReponse issue = IssueReponse::manquee;
    int indice = -1;                             // the entry matched, -1 for an extra answer
    std::optional<NumeroNote> attendue;          // none for an extra answer
    qint8 alterationAttendue = 0;                // the expected note's, as NoteAttendue::alteration
    std::optional<TypeDeCle> cle = std::nullopt; // the expected note's staff, as NoteAttendue::cle
    std::optional<Reponse> reponse;              // none for a missed note
    qint32 tempsMs = 0;                          // response time; 0 for a missed note
    int affichage = 0;                           // the display's number in the run, from 1
};

// Everything that happened to one display, in the order it happened: a row per answer (matched
// or extra) as it came, then a row per expected note left unanswered when the display closed.
// Every expected note has exactly one row.
struct ReleveAffichage
{
    int affichage = 0; // 0: answers given before the run's first display
    Instant apparition{};
    std::vector<Verdict> lignes;
};

// The counts of a run. An extra answer is a wrong one; `fausses` counts only the wrong answers
// that had a note to name.
struct Score
{
    int justes = 0;
    int fausses = 0;
    int manquees = 0;
    int extras = 0;
    int medianeMs = -1; // median response time of the answers given to a note; -1: none yet
};

// The accuracy of a run in whole percent: the share of right answers among every note that was
// to be named (each right, wrong or missed once) and every extra answer, rounded down so that
// 100 % means nothing went wrong. -1 for a run that asked for nothing.
int PrecisionDe(const Score &score);

// "Justes 17 · Fausses 2 · Manquées 1 · 0,84 s" while running; once stopped, the accuracy
// follows: "… · 85 %".
QString TexteDuScore(const Score &score, bool arrete);

// Matches the learner's answers to the notes of the displays, one run at a time. Window-free;
// once a run has started, neither an answer nor a display allocates memory (save a display
// given more than 64 extra answers, whose record grows once and keeps the room).
class Verificateur
{
public:
    Verificateur();

    // A new run, every count at zero. A run in progress is dropped without its record.
    // A new run, every count at zero; pitches are read in `cle`.
    void Commencer(TypeDeCle cle = TypeDeCle::sol);

    // The new display's expected notes open for answers; those of the previous display that got
    // no answer close as missed. Returns the closed display's record, valid until the next call
    // of NouvelAffichage, Terminer or Commencer. Outside a run it does nothing and returns an
    // empty record.
    const ReleveAffichage &
    NouvelAffichage(const ContenuAffichage &contenu, bool lectureDecalee, Instant apparition);

    // Matches the answer to the next open expected note. Nothing outside a run.
    // A pitch is read in the run's clef first; the verdict holds the answer so read. A name
    // is right when it is spelled as the note is written; a pitch when it sounds as the
    // note does, however it would be spelled (F♯ for G♭): it is then read as the note.
    std::optional<Verdict> Repondre(const Reponse &reponse, bool octaveIgnoree);

    // "Stopper": the display in progress closes like any other and the run ends. Returns its
    // record, valid as for NouvelAffichage.
    const ReleveAffichage &Terminer();

    // The open display expected at least one note and every one is answered: a reader going at
    // their own pace moves on. A display without notes waits its interval.
    bool AttenteTerminee() const;

    bool EnCours() const { return m_enCours; }
    const NotesAttendues &Attendues() const { return m_attendues; }
    // The expected note that the next answer goes to, or none when every one is answered or
    // no display is open.
    std::optional<NoteAttendue> Prochaine() const
    {
        if (!m_ouvert || m_prochaine >= m_attendues.nb)
            return std::nullopt;
        return m_attendues.notes[m_prochaine];
    }
    Score Bilan() const;

private:
    void Fermer();
    void NoterTemps(qint32 tempsMs);
    int TempsDeRang(int rang) const;

    // Response times are kept as counts per millisecond, so that a run of any length needs no
    // memory beyond these: the median is exact up to a minute; longer times count as a minute.
    static constexpr int TempsMaxMs = 60'000;
    static constexpr int MsParTranche = 1000;
    static constexpr int NbTranches = TempsMaxMs / MsParTranche + 1;

    TypeDeCle m_cle = TypeDeCle::sol;
    bool m_enCours = false;
    bool m_ouvert = false; // a display is open for answers
    int m_affichage = 0;
    NotesAttendues m_attendues;
    int m_prochaine = 0; // the next expected note to be answered
    Instant m_depuis{};  // response times count from here
    Score m_score;
    ReleveAffichage m_releve; // of the open display
    ReleveAffichage m_ferme;  // of the display last closed
    std::vector<quint32> m_parMs = std::vector<quint32>(TempsMaxMs + 1, 0);
    std::array<quint32, NbTranches> m_parTranche{}; // per second, to find a rank quickly
    int m_nbTemps = 0;
};
