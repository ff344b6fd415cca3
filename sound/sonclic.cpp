/*
 * Loads a click from a sound file and fits it to an output's rate and channels. LireSonClic()
 * checks the path, opens the file, bounds how much is read and brings each sample within range.
 * AdapterSonClic() then chains two steps, one for the channels and one for the rate, in the order
 * that converts less data. Each step returns a new sound and leaves its source unchanged, so one
 * loaded click can be adapted several times.
 */
#include "sound/sonclic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Beyond the duration cap, a bound on the samples kept whatever the header claims (rate and
// channel count): a few megabytes.
constexpr qint64 EchantillonsMax = 4 * 1024 * 1024;

// unique_ptr calls its deleter only on a non-null handle, so a failed sf_open() leads to no
// sf_close().
struct FermerSndfile
{
    void operator()(SNDFILE *fichier) const { sf_close(fichier); }
};

QString Nom(const QString &chemin)
{
    return QDir::toNativeSeparators(chemin);
}

void Signaler(QString *erreur, const QString &message)
{
    if (erreur)
        *erreur = message;
}

SonClic AdapterCanaux(const SonClic &son, int canaux)
{
    if (son.canaux == canaux)
        return son;
    SonClic resultat{son.taux, canaux, {}};
    const qint64 trames = son.Trames();
    // The zeros are what remains in channels the source lacks: going from 2 to 4 channels, the
    // last branch below copies two samples per frame and leaves two silent. Going to mono, a frame
    // of 0.2 and 0.6 becomes 0.4.
    resultat.echantillons.assign(std::size_t(trames * canaux), 0.0f);
    for (qint64 t = 0; t < trames; ++t) {
        const float *source = son.echantillons.data() + t * son.canaux;
        float *cible = resultat.echantillons.data() + t * canaux;
        if (canaux == 1) {
            float somme = 0;
            for (int c = 0; c < son.canaux; ++c)
                somme += source[c];
            cible[0] = somme / float(son.canaux);
        } else if (son.canaux == 1) {
            std::fill_n(cible, canaux, source[0]);
        } else {
            std::copy_n(source, std::min(canaux, son.canaux), cible);
        }
    }
    return resultat;
}

SonClic AdapterTaux(const SonClic &son, int taux)
{
    // An empty sound takes the new rate without going through the converter, as there is nothing
    // to convert.
    if (son.taux == taux || son.Trames() == 0) {
        SonClic resultat = son;
        resultat.taux = taux;
        return resultat;
    }
    const double rapport = double(taux) / double(son.taux);
    SonClic resultat{taux, son.canaux, {}};
    // Room for the rounded-up length plus one spare frame: 1000 frames from 44100 to 48000 give
    // about 1088.4, so 1090 are reserved.
    const auto trames = long(std::ceil(double(son.Trames()) * rapport)) + 1;
    resultat.echantillons.resize(std::size_t(trames) * std::size_t(son.canaux));
    SRC_DATA donnees{};
    donnees.data_in = son.echantillons.data();
    donnees.data_out = resultat.echantillons.data();
    donnees.input_frames = long(son.Trames());
    donnees.output_frames = trames;
    donnees.src_ratio = rapport;
    // Rates too far apart for the converter leave the metronome silent rather than wrong.
    if (src_simple(&donnees, SRC_SINC_MEDIUM_QUALITY, son.canaux) != 0)
        donnees.output_frames_gen = 0;
    // The reserved length is only a capacity; the sound is cut to the frames really produced, or
    // to none after an error.
    resultat.echantillons.resize(std::size_t(donnees.output_frames_gen) * std::size_t(son.canaux));
    return resultat;
}

} // namespace

std::optional<SonClic> LireSonClic(const QString &chemin, QString *erreur)
{
    const QFileInfo info(chemin);
    if (chemin.isEmpty() || !info.exists()) {
        Signaler(erreur,
                 QStringLiteral("Le son du métronome « %1 » est introuvable.").arg(Nom(chemin)));
        return std::nullopt;
    }
    const QString illisible = QStringLiteral("Le son du métronome « %1 » n'a pas pu être lu : "
                                             "ce n'est pas un fichier son reconnu.")
                                      .arg(Nom(chemin));
    // A pipe or a device would block the reading or never end.
    if (!info.isFile()) {
        Signaler(erreur, illisible);
        return std::nullopt;
    }
    // The zeroing is required: when reading, libsndfile expects the format field to be 0 unless
    // the file is raw.
    SF_INFO format{};
    std::unique_ptr<SNDFILE, FermerSndfile> fichier(
            sf_open(QFile::encodeName(chemin).constData(), SFM_READ, &format));
    if (!fichier || format.channels < 1 || format.samplerate < 1) {
        Signaler(erreur, illisible);
        return std::nullopt;
    }
    SonClic son{format.samplerate, format.channels, {}};
    const qint64 parDuree = qint64(DureeMaxSonClicSecondes) * format.samplerate;
    // The smallest bound wins. At 44100 Hz in stereo, ten seconds are 441000 frames, below the
    // 2097152 that the sample bound allows; at 192000 Hz with 8 channels, that bound gives 524288
    // frames, below the 1920000 of the duration.
    const qint64 trames
            = std::min({qint64(format.frames), parDuree, EchantillonsMax / format.channels});
    // A file that announces no frames is still a valid sound, only empty: the caller gets silence
    // and no error.
    if (trames <= 0)
        return son;
    son.echantillons.resize(std::size_t(trames) * format.channels);
    // This call counts in frames, not samples, hence the buffer of frames times channels.
    const sf_count_t lues = sf_readf_float(fichier.get(), son.echantillons.data(), trames);
    if (lues < 0) {
        Signaler(erreur, illisible);
        return std::nullopt;
    }
    // A truncated file may yield fewer frames than its header announces; without this cut, the
    // zeros left at the end would lengthen the click.
    son.echantillons.resize(std::size_t(lues) * format.channels);
    // A float file may hold infinities, NaN or values far beyond full scale, which the sums
    // of mixing and rate conversion would turn into infinities: the output clips at full scale
    // anyway.
    for (float &e : son.echantillons)
        e = std::isfinite(e) ? std::clamp(e, -1.0f, 1.0f) : 0.0f;
    return son;
}

SonClic AdapterSonClic(const SonClic &son, int taux, int canaux)
{
    // Even the empty result keeps a rate and a channel count of at least 1, so that later code can
    // divide by them.
    if (son.canaux < 1 || canaux < 1 || taux < 1)
        return SonClic{std::max(taux, 1), std::max(canaux, 1), {}};
    // The rate conversion works on the fewer channels.
    if (canaux <= son.canaux)
        return AdapterTaux(AdapterCanaux(son, canaux), taux);
    return AdapterCanaux(AdapterTaux(son, taux), canaux);
}

float Crete(const SonClic &son)
{
    // An empty or silent sound gives 0, a value GainsDeLAccent() accepts.
    float crete = 0;
    for (const float e : son.echantillons)
        crete = std::max(crete, std::abs(e));
    return crete;
}
