#include "practice/verificateur.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

// `toutes` is the exercise's choice of every note value, never a drawn entry.
bool EstUneNoteDessinee(TypeDeNote type)
{
    return type != TypeDeNote::toutes && EstUneNote(type);
}

int ClasseDe(int midi)
{
    return ((midi % 12) + 12) % 12;
}

// A sound heard for `attendue`: spelled as the note when it sounds as the note does in some
// octave (the octave played kept), else as the clef reads it.
Reponse Lue(const Reponse &reponse, const NoteAttendue *attendue, TypeDeCle cle)
{
    if (reponse.genre != Reponse::Genre::sonnant || !attendue)
        return LueDansLaCle(reponse, cle);
    const int ecart = reponse.valeur - MidiSonnant(cle, attendue->note, attendue->alteration);
    if (ClasseDe(ecart) == 0) {
        const int note = int(attendue->note) + ecart / 12 * 7;
        if (note >= 0 && note <= 69) {
            Reponse lue = reponse;
            lue.genre = Reponse::Genre::hauteur;
            lue.valeur = qint16(note);
            lue.alteration = attendue->alteration;
            return lue;
        }
    }
    return LueDansLaCle(reponse, cle);
}

bool EstJuste(const Reponse &reponse,
              const NoteAttendue &attendue,
              TypeDeCle cle,
              bool octaveIgnoree)
{
    switch (reponse.genre) {
    case Reponse::Genre::nom:
        return reponse.valeur == attendue.note % 7 && reponse.alteration == attendue.alteration;
    case Reponse::Genre::hauteur: {
        const int ecart = MidiSonnant(cle, NumeroNote(reponse.valeur), reponse.alteration)
                          - MidiSonnant(cle, attendue.note, attendue.alteration);
        return octaveIgnoree ? ClasseDe(ecart) == 0 : ecart == 0;
    }
    case Reponse::Genre::sansNom:
    case Reponse::Genre::sonnant: // read in the clef before it comes here
        return false;
    }
    return false;
}

// Milliseconds from `depuis` to `instant`; an answer stamped earlier counts 0.
qint32 TempsMs(Instant depuis, Instant instant)
{
    if (instant <= depuis)
        return 0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(instant - depuis);
    return qint32(std::min<qint64>(ms.count(), std::numeric_limits<qint32>::max()));
}

} // namespace

NotesAttendues NotesAttenduesDe(const ContenuAffichage &contenu, bool lectureDecalee)
{
    NotesAttendues attendues;
    const int nb = std::clamp(contenu.nb, 0, ContenuAffichage::Capacite);
    for (int i = 0; i < nb; ++i) {
        const EntreeAffichee &entree = contenu.entrees[i];
        if (!EstUneNoteDessinee(entree.type) || (lectureDecalee && entree.mesure != 1))
            continue;
        attendues.notes[attendues.nb++]
                = {qint16(i), NumeroNote(entree.note), entree.alteration, entree.cle};
    }
    return attendues;
}

bool AlterationsDans(const ContenuAffichage &contenu)
{
    const int nb = std::clamp(contenu.nb, 0, ContenuAffichage::Capacite);
    return std::any_of(contenu.entrees.begin(), contenu.entrees.begin() + nb, [](const auto &e) {
        return EstUneNoteDessinee(e.type) && (e.alteration != 0 || e.signe != Signe::aucun);
    });
}

QString TexteDuScore(const Score &score, bool arrete)
{
    // An extra answer is a wrong answer: the learner sees it among the wrong ones.
    QString texte = QStringLiteral("Justes %1 · Fausses %2 · Manquées %3")
                            .arg(score.justes)
                            .arg(score.fausses + score.extras)
                            .arg(score.manquees);
    if (score.medianeMs >= 0) {
        const int centiemes = (score.medianeMs + 5) / 10;
        texte += QStringLiteral(" · %1\u00a0s")
                         .arg(QLocale(QLocale::French).toString(centiemes / 100.0, 'f', 2));
    }
    if (const int precision = PrecisionDe(score); arrete && precision >= 0)
        texte += QStringLiteral(" · %1\u00a0%").arg(precision);
    return texte;
}

int PrecisionDe(const Score &score)
{
    const qint64 total = qint64(score.justes) + score.fausses + score.manquees + score.extras;
    return total > 0 ? int(qint64(score.justes) * 100 / total) : -1;
}

Verificateur::Verificateur()
{
    // Room for a display's every expected note and as many extra answers: beyond that, a
    // display grows its record once and keeps the room.
    m_releve.lignes.reserve(2 * ContenuAffichage::Capacite);
    m_ferme.lignes.reserve(2 * ContenuAffichage::Capacite);
}

void Verificateur::Commencer(TypeDeCle cle)
{
    m_cle = cle;
    m_enCours = true;
    m_ouvert = false;
    m_affichage = 0;
    m_attendues.nb = 0;
    m_prochaine = 0;
    m_depuis = {};
    m_score = {};
    m_releve.affichage = 0;
    m_releve.apparition = {};
    m_releve.lignes.clear();
    m_ferme.affichage = 0;
    m_ferme.lignes.clear();
    std::fill(m_parMs.begin(), m_parMs.end(), 0);
    m_parTranche.fill(0);
    m_nbTemps = 0;
}

const ReleveAffichage &Verificateur::NouvelAffichage(const ContenuAffichage &contenu,
                                                     bool lectureDecalee,
                                                     Instant apparition)
{
    if (!m_enCours) {
        m_ferme.lignes.clear();
        return m_ferme;
    }
    Fermer();
    m_ouvert = true;
    ++m_affichage;
    m_attendues = NotesAttenduesDe(contenu, lectureDecalee);
    m_prochaine = 0;
    m_depuis = apparition;
    m_releve.affichage = m_affichage;
    m_releve.apparition = apparition;
    return m_ferme;
}

std::optional<Verdict> Verificateur::Repondre(const Reponse &donnee, bool octaveIgnoree)
{
    if (!m_enCours)
        return std::nullopt;

    const NoteAttendue *attendue
            = m_prochaine < m_attendues.nb ? &m_attendues.notes[m_prochaine] : nullptr;
    // On the grand staff a pitch is read in the clef of the staff its note stands on.
    const TypeDeCle cle = attendue && attendue->cle ? *attendue->cle : m_cle;
    const Reponse reponse = Lue(donnee, attendue, cle);
    Verdict verdict;
    verdict.reponse = reponse;
    verdict.affichage = m_affichage;
    // Before the run's first display there is no appearance to count from.
    verdict.tempsMs = m_ouvert ? TempsMs(m_depuis, reponse.instant) : 0;
    if (m_ouvert)
        m_depuis = std::max(m_depuis, reponse.instant);

    if (attendue) {
        ++m_prochaine;
        verdict.indice = attendue->indice;
        verdict.attendue = attendue->note;
        verdict.alterationAttendue = attendue->alteration;
        verdict.cle = attendue->cle;
        const bool juste = EstJuste(reponse, *attendue, cle, octaveIgnoree);
        verdict.issue = juste ? IssueReponse::juste : IssueReponse::fausse;
        ++(juste ? m_score.justes : m_score.fausses);
        NoterTemps(verdict.tempsMs);
    } else {
        verdict.issue = IssueReponse::extra;
        ++m_score.extras;
    }
    m_releve.lignes.push_back(verdict);
    return verdict;
}

const ReleveAffichage &Verificateur::Terminer()
{
    if (!m_enCours) {
        m_ferme.lignes.clear();
        return m_ferme;
    }
    Fermer();
    m_enCours = false;
    return m_ferme;
}

bool Verificateur::AttenteTerminee() const
{
    return m_ouvert && m_attendues.nb > 0 && m_prochaine >= m_attendues.nb;
}

Score Verificateur::Bilan() const
{
    Score score = m_score;
    if (m_nbTemps > 0) {
        // With an even count, the mean of the two middle times.
        const int haut = TempsDeRang(m_nbTemps / 2);
        const int bas = m_nbTemps % 2 ? haut : TempsDeRang(m_nbTemps / 2 - 1);
        score.medianeMs = (bas + haut + 1) / 2;
    }
    return score;
}

void Verificateur::Fermer()
{
    if (m_ouvert) {
        for (; m_prochaine < m_attendues.nb; ++m_prochaine) {
            const NoteAttendue &attendue = m_attendues.notes[m_prochaine];
            Verdict manquee;
            manquee.issue = IssueReponse::manquee;
            manquee.indice = attendue.indice;
            manquee.attendue = attendue.note;
            manquee.alterationAttendue = attendue.alteration;
            manquee.cle = attendue.cle;
            manquee.affichage = m_affichage;
            m_releve.lignes.push_back(manquee);
            ++m_score.manquees;
        }
    }
    m_ouvert = false;
    m_attendues.nb = 0;
    m_prochaine = 0;
    // The swap hands over the record and keeps both buffers' room.
    std::swap(m_releve, m_ferme);
    m_releve.lignes.clear();
}

void Verificateur::NoterTemps(qint32 tempsMs)
{
    const int ms = std::clamp(tempsMs, 0, TempsMaxMs);
    ++m_parMs[ms];
    ++m_parTranche[ms / MsParTranche];
    ++m_nbTemps;
}

// The time of the given rank (from 0) among the run's times in increasing order.
int Verificateur::TempsDeRang(int rang) const
{
    int avant = 0;
    int tranche = 0;
    while (tranche < NbTranches - 1 && avant + int(m_parTranche[tranche]) <= rang)
        avant += int(m_parTranche[tranche++]);
    int ms = tranche * MsParTranche;
    while (ms < TempsMaxMs && avant + int(m_parMs[ms]) <= rang)
        avant += int(m_parMs[ms++]);
    return ms;
}
