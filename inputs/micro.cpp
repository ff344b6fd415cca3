#include "inputs/micro.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <type_traits>

int MidiEcrit(int midiSonnant, int transposition)
{
    return midiSonnant + transposition;
}

Reponse ReponseDeNote(const NoteEntendue &note, int transposition)
{
    const int ecrit = MidiEcrit(note.midi, transposition);
    Reponse r = ReponseDeMidi(ecrit, EntreeReponse::micro, note.debut);
    if (note.entreDeuxNotes) {
        // Out of tune: no note of the staff, whatever the nearest one; the mark says how far.
        r.genre = Reponse::Genre::sansNom;
        r.valeur = qint16(ecrit);
        r.cents = qint16(std::lround(note.ecartCents));
        if (r.cents == 0)
            r.cents = note.ecartCents < 0 ? -1 : 1;
    }
    return r;
}

EntreeMicro::EntreeMicro(QObject *parent)
    : Entree(parent)
{
    connect(&m_capture, &CaptureAudio::niveau, this, &EntreeMicro::niveau);
    // The capture takes its input back by itself: the detector waits meanwhile.
    connect(&m_capture, &CaptureAudio::erreur, this, &EntreeMicro::perdue);
    connect(&m_capture, &CaptureAudio::retablie, this, &EntreeMicro::retrouvee);
}

EntreeMicro::~EntreeMicro()
{
    Fermer();
}

void EntreeMicro::setPorteClic(PorteClic porte)
{
    m_porte = std::move(porte);
}

bool EntreeMicro::Ouvrir(const Extras &extras, QString *erreur)
{
    return Ouvrir(extras.Micro, ReglagesDe(extras), extras.Transposition, erreur);
}

bool EntreeMicro::Ouvrir(const QString &source, ModeMicro mode, int transposition, QString *erreur)
{
    return Ouvrir(source, ReglagesDuMode(mode), transposition, erreur);
}

bool EntreeMicro::Ouvrir(const QString &source,
                         const ReglagesDetecteur &reglages,
                         int transposition,
                         QString *erreur)
{
    Fermer();
    m_transposition
            = std::clamp(transposition, -Extras::TranspositionMax, Extras::TranspositionMax);

    // The detector is made for the device's rate, known only once the input is open: the
    // capture starts with no consumer, then the first block builds it on the capture thread.
    m_detecteur.reset();
    m_capture.setConsommateur([this, reglages](const BlocAudio &bloc) {
        if (!m_detecteur || m_detecteur->Frequence() != bloc.frequence) {
            m_detecteur = std::make_unique<DetecteurNotes>(bloc.frequence, reglages);
            m_detecteur->setPorteClic(m_porte, Traine);
        }
        m_detecteur->Analyser(
                bloc.echantillons, bloc.nb, bloc.debut, [this](const NoteEntendue &note) {
                    const Reponse r = ReponseDeNote(note, m_transposition);
                    QMetaObject::invokeMethod(
                            this,
                            [this, note, r] {
                                if (!Ouverte())
                                    return;
                                emit entendue(note, r);
                                emit reponse(r);
                            },
                            Qt::QueuedConnection);
                });
    });
    CaptureAudio::Options options;
    options.source = source;
    options.reprendre = true;
    return m_capture.Demarrer(options, erreur);
}

void EntreeMicro::Fermer()
{
    m_capture.Arreter();
    m_detecteur.reset();
}

// The module "ecoute": the microphone, and the inputs of the sound server it listens to.
extern "C" Entree *portelecteur_entree_micro()
{
    static_assert(std::is_same_v<decltype(portelecteur_entree_micro), FabriqueEntree>);
    return new EntreeMicro;
}

extern "C" void portelecteur_appareils_micro(Appareils *appareils)
{
    static_assert(std::is_same_v<decltype(portelecteur_appareils_micro), ListeAppareils>);
    for (const EntreeAudio &entree : EntreesAudio(&appareils->message))
        appareils->liste.append({entree.nom, entree.description, entree.parDefaut});
}
