#include "inputs/detecteursaubio.h"

#include <aubio/aubio.h>

#include <type_traits>

static_assert(std::is_same_v<smpl_t, float>, "aubio is built with single-precision samples");

struct DetecteursAubio::Aubio
{
    aubio_onset_t *attaques = nullptr;
    aubio_pitch_t *hauteurs = nullptr;
    fvec_t *pas = nullptr;     // the current hop
    fvec_t *fenetre = nullptr; // the last window, newest sample first
    fvec_t *sortieAttaque = nullptr;
    fvec_t *sortieHauteur = nullptr;
};

void DetecteursAubio::LibererAubio::operator()(Aubio *aubio) const
{
    if (aubio->attaques)
        del_aubio_onset(aubio->attaques);
    if (aubio->hauteurs)
        del_aubio_pitch(aubio->hauteurs);
    for (fvec_t *v : {aubio->pas, aubio->fenetre, aubio->sortieAttaque, aubio->sortieHauteur}) {
        if (v)
            del_fvec(v);
    }
    delete aubio;
}

DetecteursAubio::DetecteursAubio(
        int frequence, int pas, int fenetre, double reattaqueMin, float silence)
    : m_frequence(frequence)
    , m_pas(pas)
    , m_fenetre(fenetre)
    , m_reattaqueMin(reattaqueMin)
    , m_silence(silence)
{
    Creer();
}

DetecteursAubio::~DetecteursAubio() = default;

void DetecteursAubio::Creer()
{
    m_aubio.reset(new Aubio);
    Aubio &a = *m_aubio;
    // High-frequency content: the sharpest of aubio's onset functions on a tone's attack, and
    // the quietest within a held note.
    a.attaques = new_aubio_onset("hfc", uint_t(m_pas * 4), uint_t(m_pas), uint_t(m_frequence));
    aubio_onset_set_minioi_s(a.attaques, smpl_t(m_reattaqueMin));
    aubio_onset_set_silence(a.attaques, smpl_t(m_silence));
    // YIN compares the first half of its window with the rest: fed newest sample first, it
    // hears a new note as soon as the newest half holds it, some hops sooner.
    a.hauteurs
            = new_aubio_pitch("yinfast", uint_t(m_fenetre), uint_t(m_fenetre), uint_t(m_frequence));
    aubio_pitch_set_unit(a.hauteurs, "Hz");
    aubio_pitch_set_silence(a.hauteurs, smpl_t(m_silence));
    a.pas = new_fvec(uint_t(m_pas));
    a.fenetre = new_fvec(uint_t(m_fenetre));
    a.sortieAttaque = new_fvec(1);
    a.sortieHauteur = new_fvec(1);
}

void DetecteursAubio::Reinitialiser()
{
    // aubio keeps the past of its own windows: new objects start clean.
    Creer();
}

float *DetecteursAubio::Pas()
{
    return fvec_get_data(m_aubio->pas);
}

float *DetecteursAubio::Fenetre()
{
    return fvec_get_data(m_aubio->fenetre);
}

bool DetecteursAubio::Attaque()
{
    aubio_onset_do(m_aubio->attaques, m_aubio->pas, m_aubio->sortieAttaque);
    return fvec_get_sample(m_aubio->sortieAttaque, 0) > 0;
}

qint64 DetecteursAubio::DerniereAttaque() const
{
    return qint64(aubio_onset_get_last(m_aubio->attaques));
}

DetecteursAubio::Hauteur DetecteursAubio::MesurerHauteur()
{
    aubio_pitch_do(m_aubio->hauteurs, m_aubio->fenetre, m_aubio->sortieHauteur);
    return {fvec_get_sample(m_aubio->sortieHauteur, 0),
            aubio_pitch_get_confidence(m_aubio->hauteurs)};
}
