#include "app/conduite.h"

#include "settings/stockage.h"

#include <QFileInfo>

#include <algorithm>

ConduiteExercice::ConduiteExercice(QObject *parent)
    : QObject(parent)
{
    m_timer1.setTimerType(Qt::PreciseTimer);
    connect(&m_timer1, &QTimer::timeout, this, &ConduiteExercice::Timer1Timer);
    connect(&m_reponses,
            &GestionDesReponses::affichageSuivant,
            this,
            &ConduiteExercice::AffichageSuivant);
}

ConduiteExercice::~ConduiteExercice()
{
    ArreterMetronomeIntegre();
}

void ConduiteExercice::setLecteur(LecteurDeSon *lecteur)
{
    m_lecteur = lecteur ? lecteur : &m_lecteurExterne;
}

void ConduiteExercice::Creer(const QString &dossierPerso)
{
    // The generator was seeded from the clock when this object was built.
    m_parametres = ParametresParDefaut(dossierPerso);
    m_exercice.images.Creer();
    m_exercice.memoire.globalNbn = 0;
    m_exercice.DefaultNbTopsMetronome = 1;
    m_exercice.DefaultNbTopsAffichage = 1;
}

void ConduiteExercice::Activer(QSize image)
{
    m_timer1.stop();
    RetrieveFromRegistry(m_parametres);
    ChargerExtras(m_extras);
    m_exercice.setTailleImage(image.width(), image.height());

    // A folder of that name is no sound file either; links are followed.
    const QString &son = m_parametres.fPathToSoundFile;
    if (son.isEmpty() || !QFileInfo(son).isFile())
        m_parametres.UseMetronome = false;

    Preparer();
}

void ConduiteExercice::Preparer()
{
    m_exercice.setNotation(m_extras);
    m_exercice.Initialiser();
    m_timer1.setInterval(m_exercice.PeriodeMinuterie());
}

QString ConduiteExercice::Lancer(bool verifier)
{
    m_enCours = true;
    // The metronome is made before the input opens, so that the input may ask it when it
    // clicks.
    if (MetronomeIntegreVoulu() && !m_metronome && m_metronomeImpossible.isEmpty()) {
        m_metronome = CreerMetronomeIntegre(&m_metronomeImpossible);
        if (m_metronome) {
            connect(m_metronome.get(),
                    &MetronomeIntegre::panne,
                    this,
                    &ConduiteExercice::erreurSon);
            connect(m_metronome.get(),
                    &MetronomeIntegre::retablie,
                    this,
                    &ConduiteExercice::erreurSon);
        }
    }
    // A checked run starts only when everything it needs answers: the sound server too.
    if (verifier && m_extras.Verif != Verification::non && MetronomeIntegreVoulu() && m_metronome) {
        QString raison;
        if (!m_metronome->ServeurJoignable(&raison)) {
            m_enCours = false;
            m_sansServeurDit = true;
            return raison
                   + QStringLiteral(" Le métronome intégré en a besoin, à moins de "
                                    "choisir le programme externe dans Préférences.");
        }
    }
    if (verifier)
        m_sansServeurDit = false;
    const QString probleme = m_reponses.Demarrer(PorteDuMetronome(), verifier);
    if (!probleme.isEmpty()) {
        m_enCours = false;
        return probleme;
    }
    m_exercice.Demarrer();
    DemarrerMinuterie();
    return {};
}

void ConduiteExercice::Stopper()
{
    m_timer1.stop();
    ArreterMetronomeIntegre();
    m_reponses.Arreter();
    m_enCours = false;
}

void ConduiteExercice::Suspendre()
{
    m_timer1.stop();
    ArreterMetronomeIntegre();
    m_exercice.Blanchir();
    m_enCours = false;
}

void ConduiteExercice::TroncCommunQuitter()
{
    m_exercice.images.Liberer();
    m_lecteurExterne.Liberer();
    ArreterMetronomeIntegre();
}

void ConduiteExercice::Timer1Timer()
{
    // Following the stream, the timer may wake before the tick: the estimate of what is heard
    // moves as the output tells its progress.
    if (m_sourceDesTops == SourceDesTops::flux && !TopEchu())
        return;
    const Top top = m_exercice.DessinerLaPortee(LecteurDuTop(), m_reponses.AffichageAuTop());
    if (top.affichage)
        NouvelAffichage();
    if (!top.erreurSon.isEmpty())
        emit erreurSon(top.erreurSon);
    if (m_sourceDesTops == SourceDesTops::flux) {
        ++m_top;
        ProgrammerTop();
    }
}

void ConduiteExercice::AffichageSuivant()
{
    // The reader named every note: the next display comes now, and the one after waits for
    // them too (or, having no note to name, its interval).
    if (!m_enCours)
        return;
    m_exercice.AffichageAnticipe();
    NouvelAffichage();
}

void ConduiteExercice::NouvelAffichage()
{
    const Instant maintenant = Horloge::now();
    m_reponses.NouvelAffichage(maintenant);
    emit affichage(maintenant);
}

bool ConduiteExercice::MetronomeIntegreVoulu() const
{
    return m_parametres.UseMetronome && m_extras.Metronome == SortieMetronome::integre;
}

PorteClic ConduiteExercice::PorteDuMetronome() const
{
    if (!MetronomeIntegreVoulu() || !m_metronome)
        return {};
    // Asked from the capture's thread: the metronome answers from any thread, and reports no
    // click while it does not play.
    const MetronomeIntegre *metronome = m_metronome.get();
    return [metronome](Instant debut, Instant fin) {
        return metronome->ClicEntendu(debut, fin);
    };
}

void ConduiteExercice::DemarrerMinuterie()
{
    m_sourceDesTops = SourceDesTops::minuterie;
    if (MetronomeIntegreVoulu()) {
        const Cadence cadence{m_exercice.PeriodeMinuterie(),
                              m_exercice.DefaultNbTopsMetronome,
                              m_exercice.DefaultNbTopsAffichage};
        QString message;
        const MetronomeIntegre::Demarrage demarrage
                = m_metronome ? m_metronome->Demarrer(m_parametres.fPathToSoundFile,
                                                      cadence,
                                                      m_extras.AccentAffichage,
                                                      &message)
                              : MetronomeIntegre::Demarrage::sansSortie;
        if (!m_metronome) {
            message = m_metronomeImpossible + QLatin1Char(' ')
                      + MetronomeIntegre::MessageSansSortie();
        }
        switch (demarrage) {
        case MetronomeIntegre::Demarrage::demarre:
            m_sourceDesTops = SourceDesTops::flux;
            break;
        case MetronomeIntegre::Demarrage::sonIllisible:
            m_sourceDesTops = SourceDesTops::muette;
            break;
        case MetronomeIntegre::Demarrage::sansSortie:
            break;
        }
        const bool dejaDit
                = m_sansServeurDit && demarrage == MetronomeIntegre::Demarrage::sansSortie;
        if (!message.isEmpty() && !dejaDit)
            emit erreurSon(message);
    }
    if (m_sourceDesTops == SourceDesTops::flux) {
        // Each tick is set for the moment its place in the stream is heard.
        m_top = 1;
        m_timer1.setSingleShot(true);
        ProgrammerTop();
    } else {
        m_timer1.start(m_exercice.PeriodeMinuterie());
    }
}

std::chrono::microseconds ConduiteExercice::AvantLeTop() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(m_metronome->InstantDuTop(m_top)
                                                                 - Horloge::now());
}

bool ConduiteExercice::TopEchu()
{
    if (AvantLeTop() < std::chrono::milliseconds(1))
        return true;
    ProgrammerTop();
    return false;
}

void ConduiteExercice::ProgrammerTop()
{
    // Qt's timers wake in whole milliseconds, rounded up: the whole milliseconds left, rounded
    // down, wake within a millisecond of the tick. And at least every 50 ms, to read the
    // estimate again.
    const qint64 ms = AvantLeTop().count() / 1000;
    m_timer1.start(int(std::clamp<qint64>(ms, 0, 50)));
}

void ConduiteExercice::ArreterMetronomeIntegre()
{
    if (m_sourceDesTops == SourceDesTops::minuterie)
        return;
    if (m_metronome)
        m_metronome->Arreter();
    m_sourceDesTops = SourceDesTops::minuterie;
    m_timer1.setSingleShot(false);
    m_timer1.setInterval(m_exercice.PeriodeMinuterie());
}

LecteurDeSon &ConduiteExercice::LecteurDuTop()
{
    // With the integrated output the click is in the stream already.
    return m_sourceDesTops == SourceDesTops::minuterie ? *m_lecteur : m_lecteurMuet;
}
