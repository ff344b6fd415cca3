/*
 * Plays a note on demand through a libpulse playback stream that stays open and silent between
 * notes. Ouvrir loads the synthesizer, connects the stream and starts a timer; from then on
 * libpulse's thread calls Ecrire for sound, while Jouer only posts a request that a later Ecrire
 * picks up. Both threads share the note's start and end through atomics, from which SonEntendu
 * tells whether a span of time overlaps it. Surveiller notices a lost stream or connection, closes
 * everything and emits panne.
 */
#include "sound/sortienote.h"

#include "sound/connexionpulse.h"
#include "sound/synthenote.h"

#include <limits>
#include <type_traits>

using namespace std::chrono_literals;

namespace {

constexpr int Taux = 48000;
// What the server keeps ahead of what it plays: the delay between a wrong answer and its note.
constexpr auto Tampon = 40ms;
// Beyond the buffer, how late the last sample may still be heard.
constexpr auto Marge = 30ms;
constexpr auto LimiteDOuverture = 2s;
constexpr auto PeriodeDeSurveillance = 250ms;

Horloge::rep Compte(Instant instant)
{
    return instant.time_since_epoch().count();
}

} // namespace

SortieNote::SortieNote(QObject *parent)
    : NoteJuste(parent)
{
    m_surveillance.setInterval(PeriodeDeSurveillance);
    connect(&m_surveillance, &QTimer::timeout, this, &SortieNote::Surveiller);
}

SortieNote::~SortieNote()
{
    Fermer();
}

bool SortieNote::Ouvrir(int programme, QString *erreur)
{
    Fermer();
    auto synthe = std::make_unique<SynthNote>();
    if (!synthe->Charger(programme, Taux, erreur))
        return false;
    auto connexion = std::make_unique<ConnexionPulse>("note-juste");
    QString raison;
    if (!connexion->Connecter(&raison, LimiteDOuverture)) {
        if (erreur) {
            *erreur = raison
                      + QStringLiteral(" Sans lui, la note juste ne peut pas être entendue.");
        }
        return false;
    }
    m_synthe = std::move(synthe);
    m_connexion = std::move(connexion);
    // A stream that ended earlier may have left this set, and the timer's first look would close
    // the new one.
    m_echec = false;
    m_debut = 0;
    m_fin = 0;
    m_finDe = 0;
    m_enCours = 0;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, uint32_t(Taux), uint8_t(SynthNote::Canaux)};
    const bool ouvert = [&] {
        ConnexionPulse::Verrou verrou(*m_connexion);
        m_flux = pa_stream_new(m_connexion->Contexte(), "Note juste", &format, nullptr);
        if (!m_flux)
            return false;
        pa_stream_set_state_callback(m_flux, &SortieNote::EtatDuFlux, this);
        pa_stream_set_write_callback(m_flux, &SortieNote::Ecrire, this);
        pa_buffer_attr tampon;
        tampon.maxlength = uint32_t(-1);
        // 40 ms at 48000 frames per second is 1920 frames of 8 bytes, 15360 bytes. With
        // PA_STREAM_ADJUST_LATENCY the server aims at this for the whole delay; the fields at
        // uint32_t(-1) take its defaults.
        tampon.tlength = uint32_t(
                pa_usec_to_bytes(pa_usec_t(std::chrono::microseconds(Tampon).count()), &format));
        tampon.prebuf = uint32_t(-1);
        tampon.minreq = uint32_t(-1);
        tampon.fragsize = uint32_t(-1);
        return pa_stream_connect_playback(
                       m_flux, nullptr, &tampon, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr)
                       == 0
               && m_connexion->Attendre(
                       [this] { return pa_stream_get_state(m_flux) != PA_STREAM_CREATING; },
                       LimiteDOuverture)
               && pa_stream_get_state(m_flux) == PA_STREAM_READY;
    }();
    if (!ouvert) {
        Fermer();
        if (erreur) {
            *erreur = QStringLiteral("Aucune sortie audio n'a pu être ouverte pour faire "
                                     "entendre la note juste : vérifiez le son du bureau, ou "
                                     "décochez « Faire entendre la note juste » dans Préférences.");
        }
        return false;
    }
    m_surveillance.start();
    return true;
}

// May be called with nothing open, as Ouvrir and the destructor do. The synthesizer goes last
// because Ecrire may render from it until the connection is gone.
void SortieNote::Fermer()
{
    m_surveillance.stop();
    if (m_connexion) {
        m_connexion->LacherFlux(m_flux);
        // libpulse's thread stops here: the synthesizer is used no more.
        m_connexion.reset();
    }
    m_synthe.reset();
    m_debut = 0;
}

void SortieNote::Jouer(int midi)
{
    if (!Ouverte())
        return;
    // Said before it is asked for: the microphone must not take its first sound for an answer.
    m_debut.store(Compte(Horloge::now()), std::memory_order_release);
    // Its release store also publishes m_debut: the thread that takes the request sees this start
    // or a later one.
    m_synthe->Demander(midi);
}

// Bounds are included: for a note from 1000 to 2500 ms, the span 2400 to 2600 overlaps it, 2501 to
// 2600 does not. m_fin counts only while m_finDe names the current start, so an earlier note's end
// is not taken for this one's.
bool SortieNote::SonEntendu(Instant debut, Instant fin) const
{
    const Horloge::rep depuis = m_debut.load(std::memory_order_acquire);
    if (depuis == 0)
        return false;
    // Until its end is known, the note sounds on.
    const Horloge::rep jusqua = m_finDe.load(std::memory_order_acquire) == depuis
                                        ? m_fin.load(std::memory_order_relaxed)
                                        : std::numeric_limits<Horloge::rep>::max();
    return Compte(debut) <= jusqua && Compte(fin) >= depuis;
}

void SortieNote::Surveiller()
{
    if (!m_echec.load(std::memory_order_acquire) && !(m_connexion && m_connexion->Rompue()))
        return;
    // Closed first, which also stops the timer, so the loss is told once and a slot may call
    // Ouvrir again.
    Fermer();
    emit panne(MessagePanne());
}

// libpulse's thread, from here on.

void SortieNote::Ecrire(pa_stream *flux, size_t demande, void *moi)
{
    auto *sortie = static_cast<SortieNote *>(moi);
    constexpr size_t OctetsParTrame = sizeof(float) * SynthNote::Canaux;
    while (demande >= OctetsParTrame) {
        void *tampon = nullptr;
        size_t taille = demande;
        if (pa_stream_begin_write(flux, &tampon, &taille) < 0 || !tampon)
            return;
        const size_t trames = std::min(taille, demande) / OctetsParTrame;
        if (trames == 0) {
            pa_stream_cancel_write(flux);
            return;
        }
        const SynthNote::Rendu rendu
                = sortie->m_synthe->Rendre(static_cast<float *>(tampon), qint64(trames));
        // Handled before the end, since one block may hold a whole note. A note cut short by the
        // next never reports fini.
        if (rendu.commence)
            sortie->m_enCours = sortie->m_debut.load(std::memory_order_acquire);
        if (rendu.fini) {
            // The note's last sample is written: it is heard once what is buffered ahead of it
            // has played.
            pa_usec_t latence = 0;
            int negative = 0;
            const auto retard = pa_stream_get_latency(flux, &latence, &negative) == 0
                                        ? std::chrono::microseconds(qint64(latence))
                                        : std::chrono::microseconds(Tampon);
            const auto duBloc = std::chrono::microseconds(qint64(trames) * 1000000 / Taux);
            // With 25 ms of latency and a block of 480 frames, 10 ms, the end is set 65 ms from
            // now. m_fin is stored before the release on m_finDe, so a reader that sees the new
            // start also sees its end.
            sortie->m_fin.store(Compte(Horloge::now() + retard + duBloc + Marge),
                                std::memory_order_relaxed);
            sortie->m_finDe.store(sortie->m_enCours, std::memory_order_release);
        }
        pa_stream_write(flux, tampon, trames * OctetsParTrame, nullptr, 0, PA_SEEK_RELATIVE);
        demande -= trames * OctetsParTrame;
    }
}

// Only raises a flag: Fermer would stop the very thread this runs on, so Surveiller acts later.
// The wake-up lets Ouvrir look at the state again.
void SortieNote::EtatDuFlux(pa_stream *flux, void *moi)
{
    auto *sortie = static_cast<SortieNote *>(moi);
    const pa_stream_state_t etat = pa_stream_get_state(flux);
    if (etat == PA_STREAM_FAILED || etat == PA_STREAM_TERMINATED)
        sortie->m_echec = true;
    sortie->m_connexion->Reveiller();
}

// The module "note": the right note's stream.
extern "C" NoteJuste *portelecteur_note_juste()
{
    // C linkage leaves the signature out of the symbol, so a mismatch with the declared type has
    // to stop the build here.
    static_assert(std::is_same_v<decltype(portelecteur_note_juste), FabriqueNoteJuste>);
    return new SortieNote;
}
