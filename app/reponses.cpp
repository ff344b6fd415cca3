#include "app/reponses.h"

#include "engine/exercice.h"
#include "engine/ponderation.h"
#include "engine/tonalite.h"
#include "journal/examen.h"
#include "journal/lecture.h"
#include "settings/nomsnotes.h"

#include <QDateTime>

#include <algorithm>

GestionDesReponses::GestionDesReponses(Exercice &exercice,
                                       const Parametres &parametres,
                                       const Extras &extras,
                                       QObject *parent)
    : QObject(parent)
    , m_exercice(exercice)
    , m_parametres(parametres)
    , m_extras(extras)
    , m_seance(exercice)
{
    m_lignes.reserve(2 * ContenuAffichage::Capacite);
    m_suite.setSingleShot(true);
    m_suite.setTimerType(Qt::PreciseTimer);
    m_suite.setInterval(VueDeLaDerniereMarque);
    connect(&m_suite, &QTimer::timeout, this, [this] {
        if (m_verifie)
            emit affichageSuivant();
    });
    m_seance.setReleves([this](const ReleveAffichage &releve) {
        m_ratees.Noter(EnSonsDeSol(releve));
        Noter(releve);
    });
}

GestionDesReponses::~GestionDesReponses()
{
    FermerEntree();
}

const ReleveAffichage &GestionDesReponses::EnSonsDeSol(const ReleveAffichage &releve)
{
    // The notes missed most are named in one clef: on the grand staff, the treble's numbering,
    // which is how they sound. The copy keeps its room from one display to the next.
    if (std::none_of(releve.lignes.begin(), releve.lignes.end(), [](const Verdict &v) {
            return v.cle == TypeDeCle::fa;
        }))
        return releve;
    m_releveSonnant.affichage = releve.affichage;
    m_releveSonnant.apparition = releve.apparition;
    m_releveSonnant.lignes.assign(releve.lignes.begin(), releve.lignes.end());
    for (Verdict &v : m_releveSonnant.lignes) {
        if (v.cle == TypeDeCle::fa && v.attendue)
            v.attendue = SonnanteDe({*v.attendue, TypeDeCle::fa});
    }
    return m_releveSonnant;
}

Journal &GestionDesReponses::journal()
{
    if (!m_journal) {
        m_journal = std::make_unique<Journal>(CheminDuJournal());
        connect(m_journal.get(), &Journal::Avertissement, this, &GestionDesReponses::avertissement);
    }
    return *m_journal;
}

namespace {

QString TexteHorsEtendue(const Parametres &p)
{
    const NumeroNote bas = std::min(p.NoteBasse, p.NoteHaute);
    const NumeroNote haut = std::max(p.NoteBasse, p.NoteHaute);
    return QStringLiteral("Aucune des notes à travailler n'est dans l'étendue de l'exercice (%1 à "
                          "%2) : toutes les notes de l'étendue seront tirées. Choisissez d'autres "
                          "notes dans « Préférences… », « Notes à travailler… », ou élargissez "
                          "l'étendue dans les options.")
            .arg(NumeroNoteToString(bas), NumeroNoteToString(haut));
}

// The grand staff's ranges are chosen in Préférences, not in the options.
QString TexteHorsDesPortees(const EtenduePortee &etendue)
{
    return QStringLiteral("Aucune des notes à travailler n'est sur la grande portée (%1 à %2) : "
                          "toutes ses notes seront tirées. Choisissez d'autres notes, ou "
                          "élargissez l'étendue de ses portées, dans « Préférences… ».")
            .arg(NumeroNoteToString(etendue.basse), NumeroNoteToString(etendue.haute));
}

} // namespace

std::optional<Ponderation> GestionDesReponses::TirageDeLaGrandePortee(QString *horsEtendue) const
{
    // Numbered as the notes sound, in the treble clef's numbering: the chosen notes too.
    const EtenduePortee etendue = m_exercice.EtendueDuTirage();
    if (!m_extras.InsisterNotesDifficiles && m_extras.NotesChoisies.empty())
        return std::nullopt;
    std::vector<StatistiqueNote> stats;
    if (m_extras.InsisterNotesDifficiles) {
        LectureJournal lecture(CheminDuJournal());
        stats = StatistiquesDeLaGrandePortee(
                m_extras.EtendueSol,
                m_extras.EtendueFa,
                [&lecture](TypeDeCle cle, NumeroNote bas, NumeroNote haut) {
                    return lecture.Statistiques(cle, bas, haut);
                });
    }
    const Ponderation base = Ponderation::DuReglage(
            m_extras.InsisterNotesDifficiles, etendue.basse, etendue.haute, stats);
    // Between two ranges apart, nothing is drawn.
    std::vector<NumeroNote> notes;
    for (int n = etendue.basse; n <= etendue.haute; ++n) {
        const bool dansSol = n >= m_extras.EtendueSol.basse && n <= m_extras.EtendueSol.haute;
        const int ecrite = n + DecalageDeLaPorteeFa;
        const bool dansFa
                = ecrite >= m_extras.EtendueFa.basse && ecrite <= m_extras.EtendueFa.haute;
        const bool choisie = m_extras.NotesChoisies.empty()
                             || std::binary_search(m_extras.NotesChoisies.begin(),
                                                   m_extras.NotesChoisies.end(),
                                                   NumeroNote(n));
        if ((dansSol || dansFa) && choisie)
            notes.push_back(NumeroNote(n));
    }
    if (auto restreinte = base.Restreinte(notes))
        return restreinte;
    if (horsEtendue)
        *horsEtendue = TexteHorsDesPortees(etendue);
    return std::nullopt;
}

QString GestionDesReponses::Demarrer(const PorteClic &porte, bool verifier)
{
    const Parametres &p = m_parametres;
    const TypeDeCle cle = CleEnVigueur(p.MonTypeDeCle, m_extras.Cle);
    std::optional<Ponderation> tirage;
    QString horsEtendue;
    if (m_exercice.GrandePortee()) {
        tirage = TirageDeLaGrandePortee(&horsEtendue);
    } else if (m_extras.InsisterNotesDifficiles) {
        LectureJournal lecture(CheminDuJournal());
        const std::vector<StatistiqueNote> stats
                = lecture.Statistiques(cle, p.NoteBasse, p.NoteHaute);
        tirage = Ponderation::DuReglage(true, p.NoteBasse, p.NoteHaute, stats);
    }
    if (!m_extras.NotesChoisies.empty() && !m_exercice.GrandePortee()) {
        const Ponderation base = tirage ? *tirage : Ponderation::Uniforme(p.NoteBasse, p.NoteHaute);
        if (auto restreinte = base.Restreinte(m_extras.NotesChoisies))
            tirage = std::move(restreinte);
        else
            horsEtendue = TexteHorsEtendue(p);
    }
    m_exercice.setPonderation(std::move(tirage));
    if (!horsEtendue.isEmpty())
        emit avertissement(horsEtendue);

    m_suite.stop();
    m_verifie = verifier && m_extras.Verif != Verification::non;
    m_scoreAffiche = false;
    m_etatEntree.clear();
    m_entreePerdue = false;
    m_horsVerification = false;
    if (!m_verifie) {
        FermerEntree();
        emit scoreChange();
        return {};
    }
    QString probleme = DossierDuJournalInaccessible(journal().Chemin());
    QString sansNoteJuste;
    if (probleme.isEmpty()) {
        // Opened first: the inputs that hear the room must also know when it plays.
        OuvrirNoteJuste(&sansNoteJuste);
        NoteJuste *note = m_noteJuste && m_noteJuste->Ouverte() ? m_noteJuste.get() : nullptr;
        probleme = OuvrirEntree(!note ? porte : PorteClic([porte, note](Instant d, Instant f) {
            return note->SonEntendu(d, f) || (porte && porte(d, f));
        }));
    }
    if (!probleme.isEmpty()) {
        FermerEntree();
        m_verifie = false;
        emit scoreChange();
        return probleme;
    }
    m_scoreAffiche = true;
    m_ratees.Vider();
    m_seance.Commencer(p.LectureDecallee, m_extras.OctaveIgnoree, cle, m_extras.BonneReponse);
    // The journal keeps the clef the notes were written in.
    Parametres ecrits = p;
    ecrits.MonTypeDeCle = cle;
    journal().CommencerExercice(
            ecrits, GenreDe(m_extras.Verif).entree, QDateTime::currentDateTime());
    emit scoreChange();
    if (!sansNoteJuste.isEmpty())
        emit avertissement(sansNoteJuste);
    return {};
}

void GestionDesReponses::OuvrirNoteJuste(QString *raison)
{
    if (!m_extras.EntendreNote)
        return;
    if (!m_noteJuste) {
        m_noteJuste = CreerNoteJuste(raison);
        if (!m_noteJuste)
            return;
        connect(m_noteJuste.get(), &NoteJuste::panne, this, [this](const QString &message) {
            if (m_verifie)
                emit avertissement(message);
        });
    }
    m_noteJuste->Ouvrir(GenreDe(m_extras.Instrument).programme, raison);
}

void GestionDesReponses::FaireEntendre(const NoteAttendue &attendue)
{
    if (!m_noteJuste || !m_noteJuste->Ouverte())
        return;
    // As the learner's instrument sounds it: a written note = sounding note + transposition.
    const TypeDeCle cle
            = attendue.cle.value_or(CleEnVigueur(m_parametres.MonTypeDeCle, m_extras.Cle));
    m_noteJuste->Jouer(MidiSonnant(cle, attendue.note, attendue.alteration)
                       - m_extras.Transposition);
}

QString GestionDesReponses::OuvrirEntree(const PorteClic &porte)
{
    // The input stays made from one run to the next while the way of checking stays the same:
    // a MIDI keyboard, for one, keeps its connection.
    if (!m_entree || m_genreEntree != m_extras.Verif) {
        m_entree.reset();
        QString erreur;
        m_entree = CreerEntree(m_extras.Verif, &erreur);
        if (!m_entree)
            return erreur;
        m_genreEntree = m_extras.Verif;
        connect(m_entree.get(), &Entree::reponse, this, &GestionDesReponses::Repondre);
        connect(m_entree.get(), &Entree::incertain, this, [this] {
            if (m_verifie && !m_horsVerification)
                emit incertain();
        });
        connect(m_entree.get(), &Entree::perdue, this, &GestionDesReponses::EntreePerdue);
        connect(m_entree.get(), &Entree::retrouvee, this, &GestionDesReponses::EntreeRetrouvee);
    }
    m_entree->setPorteClic(porte);
    QString erreur;
    if (!m_entree->Ouvrir(m_extras, &erreur))
        return erreur;
    m_etatEntree = m_entree->Etat();
    return {};
}

void GestionDesReponses::FermerEntree()
{
    if (m_entree)
        m_entree->Fermer();
    // After the input: it asks the note's output when it plays until it is closed.
    if (m_noteJuste)
        m_noteJuste->Fermer();
}

void GestionDesReponses::EntreePerdue(const QString &message)
{
    // The input lets go by itself, or takes its device back as soon as it returns. Until then
    // the displays go on unchecked: at most the one in progress reaches the journal.
    if (!m_verifie || m_entreePerdue)
        return;
    m_entreePerdue = true;
    m_horsVerification = true;
    m_etatEntree = message;
    emit scoreChange();
    emit avertissement(message
                       + QStringLiteral("\nL’exercice continue sans vérifier les réponses."));
}

void GestionDesReponses::EntreeRetrouvee(const QString &message)
{
    if (!m_verifie || !m_entreePerdue)
        return;
    // Checked again from the next display on: the one on screen was never opened for answers.
    m_entreePerdue = false;
    m_etatEntree.clear();
    emit scoreChange();
    emit avertissement(message
                       + QStringLiteral(" Les réponses sont de nouveau vérifiées dès "
                                        "l’affichage suivant."));
}

bool GestionDesReponses::Touche(int touche, Qt::KeyboardModifiers modificateurs)
{
    return m_verifie && m_entree && m_entree->Touche(touche, modificateurs);
}

void GestionDesReponses::Bouton(int nom, int alteration)
{
    if (m_verifie && m_entree)
        m_entree->Bouton(nom, alteration);
}

void GestionDesReponses::Arreter()
{
    // An input is open only while a run checks answers: a microphone listens no longer.
    FermerEntree();
    m_suite.stop();
    if (!m_verifie)
        return;
    const QRect change = m_seance.Terminer();
    ResumeExercice resume;
    resume.score = m_seance.verificateur().Bilan();
    resume.ratees = m_ratees.LesPlusRatees(3);
    // The clef the notes were written in (the grand staff's named as they sound, above).
    resume.cle = CleEnVigueur(m_parametres.MonTypeDeCle, m_extras.Cle);
    if (m_journal) {
        // The runs before this one, read before this one ends in the journal.
        if (!m_journal->Desactive()) {
            m_journal->Attendre();
            LectureJournal lecture(m_journal->Chemin());
            for (const ComptesExercice &c : lecture.DerniersExercices(5))
                resume.precedents.push_back({c.justes, c.fausses, c.manquees, c.extras});
        }
        const Score &s = resume.score;
        m_journal->TerminerExercice({s.justes, s.fausses, s.manquees, s.extras},
                                    QDateTime::currentDateTime());
    }
    if (!change.isEmpty())
        emit surfaceChangee(change);
    emit scoreChange();
    m_verifie = false;
    emit bilan(TexteDuResume(resume));
}

void GestionDesReponses::NouvelAffichage(Instant apparition)
{
    if (!m_verifie || m_entreePerdue)
        return;
    if (m_entree)
        // In a key, or where accidentals may come, a name waits for its accidental even on a
        // display of natural notes: « Fa♯ » typed for a Fa is wrong, not « Fa » and a stray key.
        m_entree->NouvelAffichage(AlterationsDans(m_exercice.contenu) || m_exercice.Armure() != 0
                                  || m_extras.Alterations != NiveauAlterations::aucune);
    m_horsVerification = false;
    // The display that closes counts its notes nobody named: the score says so at once.
    const int manquees = m_seance.verificateur().Bilan().manquees;
    const QRect change = m_seance.NouvelAffichage(apparition);
    if (!change.isEmpty())
        emit surfaceChangee(change);
    if (m_seance.verificateur().Bilan().manquees != manquees)
        emit scoreChange();
}

void GestionDesReponses::Repondre(const Reponse &reponse)
{
    if (!m_verifie || m_horsVerification)
        return;
    m_etatEntree.clear();
    const Score avant = m_seance.verificateur().Bilan();
    const std::optional<NoteAttendue> attendue = m_seance.verificateur().Prochaine();
    const QRect change = m_seance.Repondre(reponse);
    const Score apres = m_seance.verificateur().Bilan();
    if (m_entree && apres.justes > avant.justes)
        m_entree->Confirmer(reponse);
    if (attendue && apres.fausses > avant.fausses)
        FaireEntendre(*attendue);
    if (!change.isEmpty())
        emit surfaceChangee(change);
    emit scoreChange();
    if (m_extras.AMonRythme && m_seance.AttenteTerminee())
        m_suite.start();
}

bool GestionDesReponses::AffichageAuTop() const
{
    // A display without notes waits its interval, as does the first one of a run.
    return !m_verifie || m_horsVerification || !m_extras.AMonRythme
           || m_seance.verificateur().Attendues().nb == 0;
}

QString GestionDesReponses::TexteDuScore() const
{
    if (!m_scoreAffiche)
        return {};
    return m_etatEntree.isEmpty() ? m_seance.TexteDuScore() : m_etatEntree;
}

QRect GestionDesReponses::ProchaineNote() const
{
    const auto prochaine = m_seance.verificateur().Prochaine();
    if (!prochaine || prochaine->indice < 0 || prochaine->indice >= m_exercice.contenu.nb)
        return {};
    return m_exercice.contenu.entrees[prochaine->indice].glyphe;
}

void GestionDesReponses::Noter(const ReleveAffichage &releve)
{
    if (!m_journal || m_journal->Desactive())
        return;
    m_lignes.clear();
    for (const Verdict &v : releve.lignes)
        m_lignes.push_back(LigneDuVerdict(v));
    m_journal->EnregistrerAffichage(m_lignes);
}
