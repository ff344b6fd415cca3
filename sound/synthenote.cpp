/*
 * Renders one note at a time into the caller's buffer with FluidSynth, and silence otherwise.
 * Charger prepares the synthesizer and must succeed before a note can sound; Demander leaves a
 * note number in an atomic, and the next Rendre takes it. The note then counts down its hold and
 * its fade in frames, and Finir brings back silence. Only the request crosses threads; the rest of
 * the state belongs to the renderer once rendering has begun.
 */
#include "sound/synthenote.h"

#include "sound/notejuste.h"

#include <fluidsynth.h>

#include <QFile>

#include <algorithm>

namespace {

// A full velocity would be louder than the clicks; this one sits beside them.
constexpr int Velocite = 100;
constexpr qint64 BlocMax = 256;
constexpr double Gain = 0.8;

// Multiplied before the division, which drops any fraction: 5 ms at 44100 gives 220 frames, from
// 220.5.
qint64 Trames(std::chrono::milliseconds duree, int taux)
{
    return qint64(duree.count()) * taux / 1000;
}

} // namespace

void SynthNote::Liberateurs::operator()(_fluid_hashtable_t *reglages) const
{
    delete_fluid_settings(reglages);
}

void SynthNote::Liberateurs::operator()(_fluid_synth_t *synthe) const
{
    delete_fluid_synth(synthe);
}

SynthNote::SynthNote() = default;
SynthNote::~SynthNote()
{
    // The synthesizer uses its settings until it goes.
    m_synthe.reset();
    m_reglages.reset();
}

// The first path that exists wins; an empty result makes Charger fail.
QString SynthNote::CheminDePolice()
{
    for (const char *chemin :
         {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2"}) {
        if (QFile::exists(QString::fromLatin1(chemin)))
            return QString::fromLatin1(chemin);
    }
    return {};
}

bool SynthNote::Charger(int programme, int taux, QString *erreur)
{
    const auto echec = [erreur](const QString &raison) {
        if (erreur) {
            *erreur = raison
                      + QStringLiteral(" Installez le paquet fluid-soundfont-gm, ou décochez "
                                       "« Faire entendre la note juste » dans Préférences.");
        }
        return false;
    };
    const QString police = CheminDePolice();
    if (police.isEmpty())
        return echec(QStringLiteral("La banque de sons qui fait entendre la note juste est "
                                    "introuvable."));
    // FluidSynth speaks on the terminal otherwise.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    m_taux = taux;
    m_reglages.reset(new_fluid_settings());
    // The sample rate and the other settings below come before new_fluid_synth, which reads them
    // as it creates the synthesizer.
    fluid_settings_setnum(m_reglages.get(), "synth.sample-rate", double(taux));
    fluid_settings_setint(m_reglages.get(), "synth.reverb.active", 0);
    fluid_settings_setint(m_reglages.get(), "synth.chorus.active", 0);
    fluid_settings_setint(m_reglages.get(), "synth.polyphony", 16);
    // FluidSynth's default is quiet beside the clicks.
    fluid_settings_setnum(m_reglages.get(), "synth.gain", Gain);
    // Only the chosen instrument's samples are read: the font is large.
    fluid_settings_setint(m_reglages.get(), "synth.dynamic-sample-loading", 1);
    m_synthe.reset(new_fluid_synth(m_reglages.get()));
    if (!m_synthe)
        return echec(QStringLiteral("Le synthétiseur qui fait entendre la note juste n'a pas pu "
                                    "démarrer."));
    const int id = fluid_synth_sfload(m_synthe.get(), QFile::encodeName(police).constData(), 1);
    // With dynamic loading, selecting the program reads its samples, here rather than while
    // rendering.
    if (id == FLUID_FAILED
        || fluid_synth_program_select(m_synthe.get(), 0, id, 0, std::clamp(programme, 0, 127))
                   != FLUID_OK) {
        return echec(QStringLiteral("La banque de sons « %1 » est illisible.").arg(police));
    }
    // At least one frame: the fade divides by this, and with 0 frames Rendre's loop would stop
    // advancing.
    m_dureeFondu = std::max<qint64>(1, Trames(NoteJuste::Extinction, taux));
    m_midi = -1;
    m_demande = -1;
    return true;
}

void SynthNote::Demander(int midi)
{
    // There is one slot: a request not yet taken is replaced. The clamp keeps a negative number
    // from passing for -1, which means no request.
    m_demande.store(std::clamp(midi, 0, 127), std::memory_order_release);
}

void SynthNote::Commencer(int midi)
{
    // Cuts the earlier note at once, its release included, which a note-off would let sound on.
    fluid_synth_all_sounds_off(m_synthe.get(), 0);
    m_midi = midi;
    fluid_synth_noteon(m_synthe.get(), 0, midi, Velocite);
    m_tenue = Trames(NoteJuste::Tenue, m_taux);
    m_fondu = m_dureeFondu;
}

void SynthNote::Finir()
{
    fluid_synth_all_sounds_off(m_synthe.get(), 0);
    m_midi = -1;
}

SynthNote::Rendu SynthNote::Rendre(float *sortie, qint64 trames)
{
    std::fill_n(sortie, trames * Canaux, 0.0f);
    Rendu rendu;
    if (!m_synthe)
        return rendu;
    const int demande = m_demande.exchange(-1, std::memory_order_acquire);
    if (demande >= 0) {
        Commencer(demande);
        rendu.commence = true;
    }
    // With 300 frames of hold left and 480 to render, the blocks are 256, 44 and, in a long enough
    // fade, 180. The loop stops after Finir, and the zeros already in the buffer are the silence
    // that follows.
    for (qint64 fait = 0; fait < trames && m_midi >= 0;) {
        // Blocks that end where the hold ends, so that the fade starts on its frame.
        qint64 n = std::min(BlocMax, trames - fait);
        if (m_tenue > 0)
            n = std::min(n, m_tenue);
        else
            n = std::min(n, m_fondu);
        float *bloc = sortie + fait * Canaux;
        // Left and right go to the same buffer, one sample apart, in steps of two.
        fluid_synth_write_float(m_synthe.get(), int(n), bloc, 0, Canaux, bloc, 1, Canaux);
        if (m_tenue > 0) {
            m_tenue -= n;
            if (m_tenue == 0)
                fluid_synth_noteoff(m_synthe.get(), 0, m_midi);
        } else {
            for (qint64 i = 0; i < n; ++i) {
                // Falls by equal steps, carried across blocks by m_fondu: a fade of 4 frames gives
                // 1, 0.75, 0.5 and 0.25.
                const float gain = float(m_fondu - i) / float(m_dureeFondu);
                bloc[i * Canaux] *= gain;
                bloc[i * Canaux + 1] *= gain;
            }
            m_fondu -= n;
            if (m_fondu == 0) {
                Finir();
                rendu.fini = true;
            }
        }
        fait += n;
    }
    return rendu;
}
