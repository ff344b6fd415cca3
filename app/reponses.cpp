#include "app/reponses.h"

#include "engine/exercice.h"
#include "engine/ponderation.h"
#include "inputs/capture.h"
#include "inputs/micro.h"
#include "inputs/midientree.h"
#include "inputs/voixentree.h"
#include "journal/lecture.h"
#include "sound/metronomeintegre.h"

#include <QDateTime>

namespace {

EntreeReponse EntreeDeLaVerification(Verification verification)
{
    switch (verification) {
    case Verification::midi:
        return EntreeReponse::midi;
    case Verification::micro:
        return EntreeReponse::micro;
    case Verification::voix:
        return EntreeReponse::voix;
    case Verification::non:
    case Verification::clavier:
        break;
    }
    return EntreeReponse::clavier;
}

} // namespace

GestionDesReponses::GestionDesReponses(Exercice &exercice,
                                       const Parametres &parametres,
                                       const Extras &extras,
                                       const MetronomeIntegre &metronome,
                                       QObject *parent)
    : QObject(parent)
    , m_exercice(exercice)
    , m_parametres(parametres)
    , m_extras(extras)
    , m_metronome(metronome)
    , m_seance(exercice)
{
    m_lignes.reserve(2 * ContenuAffichage::Capacite);
    m_seance.setReleves([this](const ReleveAffichage &releve) { Noter(releve); });
}

GestionDesReponses::~GestionDesReponses()
{
    FermerEntrees();
}

Journal &GestionDesReponses::journal()
{
    if (!m_journal) {
        m_journal = std::make_unique<Journal>(CheminDuJournal());
        connect(m_journal.get(), &Journal::Avertissement, this, &GestionDesReponses::avertissement);
    }
    return *m_journal;
}

QString GestionDesReponses::Demarrer()
{
    const Parametres &p = m_parametres;
    if (m_extras.InsisterNotesDifficiles) {
        LectureJournal lecture(CheminDuJournal());
        const std::vector<StatistiqueNote> stats
                = lecture.Statistiques(p.MonTypeDeCle, p.NoteBasse, p.NoteHaute);
        m_exercice.setPonderation(Ponderation::DuReglage(true, p.NoteBasse, p.NoteHaute, stats));
    } else {
        m_exercice.setPonderation(std::nullopt);
    }

    m_verifie = m_extras.Verif != Verification::non;
    m_scoreAffiche = false;
    m_etatEntree.clear();
    if (!m_verifie) {
        FermerEntrees();
        emit scoreChange();
        return {};
    }
    const QString probleme = OuvrirEntree();
    if (!probleme.isEmpty()) {
        m_verifie = false;
        emit scoreChange();
        return probleme + QStringLiteral("\nL’exercice continue sans vérifier les réponses.");
    }
    m_scoreAffiche = true;
    m_seance.Commencer(p.LectureDecallee, m_extras.OctaveIgnoree);
    journal().CommencerExercice(
            p, EntreeDeLaVerification(m_extras.Verif), QDateTime::currentDateTime());
    emit scoreChange();
    return {};
}

QString GestionDesReponses::OuvrirEntree()
{
    if (m_extras.Verif != Verification::midi && m_midi)
        m_midi->Deconnecter();
    switch (m_extras.Verif) {
    case Verification::midi: {
        if (!m_midi) {
            m_midi = std::make_unique<EntreeMidi>();
            connect(m_midi.get(), &EntreeMidi::reponse, this, &GestionDesReponses::Repondre);
        }
        // A keyboard plugged out and in again keeps its name but lost its connection.
        const bool connecte = m_clavierMidi == m_extras.ClavierMidi && m_midi->Connectee()
                                      ? m_midi->Verifier()
                                      : m_midi->Connecter(m_extras.ClavierMidi);
        m_clavierMidi = m_extras.ClavierMidi;
        if (!connecte)
            m_etatEntree = QStringLiteral("Aucun clavier MIDI n'est branché.");
        return {};
    }
    case Verification::micro:
        return OuvrirMicro();
    case Verification::voix:
        return OuvrirVoix();
    case Verification::non:
    case Verification::clavier:
        break;
    }
    return {};
}

PorteClic GestionDesReponses::PorteDuMetronome() const
{
    if (!m_parametres.UseMetronome || m_extras.Metronome != SortieMetronome::integre)
        return {};
    // Asked from the capture's thread: the metronome answers from any thread, and reports no
    // click while it does not play.
    const MetronomeIntegre *metronome = &m_metronome;
    return [metronome](Instant debut, Instant fin) {
        return metronome->ClicEntendu(debut, fin);
    };
}

QString GestionDesReponses::OuvrirMicro()
{
    if (!m_micro) {
        m_micro = std::make_unique<EntreeMicro>();
        connect(m_micro.get(), &EntreeMicro::reponse, this, &GestionDesReponses::Repondre);
        connect(m_micro.get(), &EntreeMicro::erreur, this, &GestionDesReponses::EntreePerdue);
    }
    m_micro->setPorteClic(PorteDuMetronome());
    QString erreur;
    if (!m_micro->Ouvrir(m_extras, &erreur))
        return erreur;
    return {};
}

QString GestionDesReponses::OuvrirVoix()
{
    if (!m_voix) {
        m_voix = std::make_unique<EntreeVoix>();
        connect(m_voix.get(), &EntreeVoix::reponse, this, &GestionDesReponses::Repondre);
        connect(m_voix.get(), &EntreeVoix::incertain, this, [this] {
            if (m_verifie)
                emit incertain();
        });
        m_captureVoix = std::make_unique<CaptureAudio>();
        m_captureVoix->setConsommateur([voix = m_voix.get()](const BlocAudio &bloc) {
            voix->Alimenter(bloc.echantillons, int(bloc.nb), bloc.frequence, bloc.debut);
        });
        connect(m_captureVoix.get(),
                &CaptureAudio::erreur,
                this,
                &GestionDesReponses::EntreePerdue);
    }
    m_captureVoix->Arreter();
    m_voix->setPorteClic(PorteDuMetronome());
    QString erreur;
    if (!m_voix->Ouvrir(&erreur))
        return erreur;
    CaptureAudio::Options options;
    options.source = m_extras.Micro;
    if (!m_captureVoix->Demarrer(options, &erreur)) {
        m_voix->Fermer();
        return erreur;
    }
    return {};
}

void GestionDesReponses::FermerEntrees()
{
    if (m_midi)
        m_midi->Deconnecter();
    FermerMicros();
}

void GestionDesReponses::FermerMicros()
{
    // The microphone listens only while a run checks answers.
    if (m_micro)
        m_micro->Fermer();
    if (m_captureVoix)
        m_captureVoix->Arreter();
    if (m_voix)
        m_voix->Fermer();
}

void GestionDesReponses::EntreePerdue(const QString &message)
{
    FermerMicros();
    if (!m_verifie)
        return;
    m_etatEntree = message;
    emit scoreChange();
    emit avertissement(message);
}

void GestionDesReponses::Arreter()
{
    FermerMicros();
    if (!m_verifie)
        return;
    const QRect change = m_seance.Terminer();
    if (m_journal) {
        const Score s = m_seance.verificateur().Bilan();
        m_journal->TerminerExercice({s.justes, s.fausses, s.manquees, s.extras},
                                    QDateTime::currentDateTime());
    }
    if (!change.isEmpty())
        emit surfaceChangee(change);
    emit scoreChange();
    m_verifie = false;
}

void GestionDesReponses::NouvelAffichage(Instant apparition)
{
    if (m_verifie)
        m_seance.NouvelAffichage(apparition);
}

void GestionDesReponses::Repondre(const Reponse &reponse)
{
    if (!m_verifie)
        return;
    m_etatEntree.clear();
    const QRect change = m_seance.Repondre(reponse);
    if (!change.isEmpty())
        emit surfaceChangee(change);
    emit scoreChange();
    if (m_extras.AMonRythme && m_seance.AttenteTerminee())
        emit affichageSuivant();
}

bool GestionDesReponses::AffichageAuTop() const
{
    // A display without notes waits its interval, as does the first one of a run.
    return !m_verifie || !m_extras.AMonRythme || m_seance.verificateur().Attendues().nb == 0;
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
    for (const Verdict &v : releve.lignes) {
        LigneJournal ligne;
        ligne.affichage = v.affichage;
        ligne.attendue = v.attendue ? int(*v.attendue) : -1;
        ligne.issue = v.issue;
        ligne.reponse = v.reponse;
        ligne.tempsMs = v.reponse ? v.tempsMs : -1;
        m_lignes.push_back(ligne);
    }
    m_journal->EnregistrerAffichage(m_lignes);
}
