#pragma once

#include "app/reponses.h"
#include "engine/aleatoire.h"
#include "engine/exercice.h"
#include "settings/extras.h"
#include "settings/parametres.h"
#include "sound/lecteurson.h"
#include "sound/metronomeintegre.h"

#include <QObject>
#include <QSize>
#include <QTimer>

#include <chrono>
#include <memory>

// The exercise as the main window runs it, without the window: whether it runs, the one timer,
// the ticks (from the timer, or from the integrated metronome's stream so that each display
// comes with its click), the displays and the answers checked. The window shows what it says.
class ConduiteExercice : public QObject
{
    Q_OBJECT

public:
    explicit ConduiteExercice(QObject *parent = nullptr);
    ~ConduiteExercice() override;

    Parametres &parametres() { return m_parametres; }
    Extras &extras() { return m_extras; }
    Exercice &exercice() { return m_exercice; }
    GestionDesReponses &reponses() { return m_reponses; }
    QTimer &Timer1() { return m_timer1; }
    // The integrated metronome, made the first time a run asks for it; null until then.
    const MetronomeIntegre *metronome() const { return m_metronome.get(); }
    // Replaces the external-player sound (benchmarks and tests).
    void setLecteur(LecteurDeSon *lecteur);

    // The window is being made: the default parameters, the empty pictures, the counts at one.
    void Creer(const QString &dossierPerso);
    // The window's first activation: the stored settings, the metronome's sound looked for
    // once, and the exercise prepared for a surface of `image`.
    void Activer(QSize image);
    // The timer's period, the counts and the zoom level's pictures, for the parameters in force.
    void Preparer();

    bool EnCours() const { return m_enCours; }
    // "Lancer": the answers' input opened, the first display composed anew, the ticks started.
    // When answers are to be checked and cannot be, nothing starts and the French message says
    // why; `verifier` false starts the run unchecked all the same.
    QString Lancer(bool verifier = true);
    // "Stopper".
    void Stopper();
    // Before the options dialog: the timer and the metronome stop, the surface is blank and the
    // exercise stopped.
    void Suspendre();
    // The common shutdown step: the pictures and the player's process freed, the integrated
    // metronome stopped. Harmless when repeated.
    void TroncCommunQuitter();

    // One tick of the timer.
    void Timer1Timer();
    // The reader named every note of the display: the next one comes now.
    void AffichageSuivant();

signals:
    // A display was drawn, shown from `quand`.
    void affichage(Instant quand);
    // The metronome could not sound, or sounds again: what to tell the user.
    void erreurSon(const QString &message);

private:
    // The metronome of a run: the external player, or the integrated output whose stream the
    // ticks then follow, or nothing when its sound cannot be read.
    void DemarrerMinuterie();
    void ArreterMetronomeIntegre();
    bool MetronomeIntegreVoulu() const;
    std::chrono::microseconds AvantLeTop() const;
    bool TopEchu();
    void ProgrammerTop();
    LecteurDeSon &LecteurDuTop();
    void NouvelAffichage();
    // When the program's own metronome clicks, for the inputs that hear the room; none with
    // the external player, whose clicks nobody can date.
    PorteClic PorteDuMetronome() const;

    Parametres m_parametres;
    Extras m_extras;
    GenerateurSysteme m_generateur{GenerateurSysteme::GraineDeLHorloge()};
    Exercice m_exercice{m_parametres, m_generateur};
    LecteurExterne m_lecteurExterne;
    LecteurDeSon *m_lecteur = &m_lecteurExterne;
    std::unique_ptr<MetronomeIntegre> m_metronome;
    QString m_metronomeImpossible; // why the integrated metronome could not be made
    // The learner was told before the run that no sound server answers, and started it all
    // the same: the metronome's fallback to the external player goes without saying again.
    bool m_sansServeurDit = false;
    LecteurMuet m_lecteurMuet;
    enum class SourceDesTops : quint8 { minuterie, flux, muette };
    SourceDesTops m_sourceDesTops = SourceDesTops::minuterie;
    qint64 m_top = 0; // the next tick, when they follow the stream
    QTimer m_timer1;
    GestionDesReponses m_reponses{m_exercice, m_parametres, m_extras};
    bool m_enCours = false;
};
