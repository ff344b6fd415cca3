// The metronome's sound is any file the user picked: libsndfile reads it, the program converts
// it to the output's rate and channels and mixes it into the stream. Whatever the bytes, that
// must end in a sound of sane size and finite samples, or in a refusal, and the mixing must
// write whole frames only.

#include "invariants.h"

#include "sound/mixeurclics.h"
#include "sound/sonclic.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

QString Fichier()
{
    static const QTemporaryDir dossier;
    return dossier.filePath(QStringLiteral("son.wav"));
}

bool ToutFini(const SonClic &son)
{
    for (const float e : son.echantillons) {
        if (!std::isfinite(e))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    TairLesAvertissementsDeQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile f(Fichier());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        Violation("the temporary sound file could not be written", __FILE__, __LINE__);
    }
    f.close();

    QString erreur;
    const std::optional<SonClic> son = LireSonClic(Fichier(), &erreur);
    if (!son) {
        EXIGER(erreur.startsWith(QStringLiteral("Le son du métronome")));
        return 0;
    }
    EXIGER(son->taux >= 1 && son->canaux >= 1);
    EXIGER(son->echantillons.size() % std::size_t(son->canaux) == 0);
    EXIGER(son->Trames() <= qint64(DureeMaxSonClicSecondes) * son->taux);
    EXIGER(ToutFini(*son));

    for (const auto &[taux, canaux] : {std::pair{48000, 2}, std::pair{44100, 1}}) {
        const SonClic adapte = AdapterSonClic(*son, taux, canaux);
        EXIGER(adapte.taux == taux && adapte.canaux == canaux);
        EXIGER(ToutFini(adapte));
        // A tick shorter than most clicks: they overlap.
        const CalendrierClics calendrier({3, 1, 2}, taux);
        MixeurClics mixeur(
                calendrier, adapte, GainsDeLAccent(Crete(adapte), true), QAudioFormat::Int16);
        char tampon[4099];
        EXIGER(mixeur.Produire(tampon, sizeof tampon) == 4099 / (2 * canaux) * (2 * canaux));
    }
    return 0;
}
