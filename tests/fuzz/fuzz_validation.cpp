// Every field of the options dialog takes any text. "Ok" must answer with one of the dialog's
// own messages, or with a parameter set the program can run with, built from the entries.

#include "invariants.h"

#include "settings/validation.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QStringList>

#include <optional>

namespace {

// The refusals are compared with these texts character by character, so a wording changed in the
// dialog must be changed here too.
const QString InformationManquante = QStringLiteral("Il manque une information capitale");
const QString NonNumerique = QStringLiteral("Erreur : information non numérique");
const QString IntervalleNul
        = QStringLiteral("L'intervalle d'affichage ne peut pas être une valeur nulle: "
                         "définissez un temps en ms");
const QString MetronomeIncompatible
        = QStringLiteral("La durée du métronome doit être un multiple ou un diviseur "
                         "de l'intervalle d'affichage");
const QString NbNotesIncorrect = QStringLiteral("Le nombre de notes n'est pas correct");
const QString NbMesuresIncorrect = QStringLiteral("Le nombre de mesures n'est pas correct");
// The character before the percent sign is a no-break space; an ordinary space would make the
// comparison fail.
const QString ZoomIncorrect = QStringLiteral("Le zoom doit valoir 100, 150 ou 200\u00a0%");

// The platform's text-to-integer conversion that reports failure.
std::optional<int> EnEntier(const QString &texte)
{
    // toInt returns 0 on failure too, so only the flag tells "0", which gives 0, from "abc", which
    // gives no value.
    bool ok = false;
    const int entier = texte.toInt(&ok, 10);
    return ok ? std::optional(entier) : std::nullopt;
}

// Takes at most 64 bytes from the front of the input and decodes them as UTF-8. Once the input is
// used up it returns an empty text, so short inputs leave the later fields empty.
QString Texte(FuzzedDataProvider &fdp)
{
    return QString::fromStdString(fdp.ConsumeRandomLengthString(64));
}

} // namespace

// Draws four ticks and twelve texts, validates them once, then checks the metronome field handed
// back, and after it either the refusal or the accepted parameters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider fdp(data, size);
    SaisieOptions s;
    // The ticks come from the end of the input, the texts from its beginning.
    s.chkDecalle = fdp.ConsumeBool();
    s.chkNomNotes = fdp.ConsumeBool();
    s.chkSilences = fdp.ConsumeBool();
    s.chkMetronome = fdp.ConsumeBool();
    s.txtIntervalle = Texte(fdp);
    s.cbNoteBasseNt = Texte(fdp);
    s.cbNoteBasseHt = Texte(fdp);
    s.cbNoteHauteNt = Texte(fdp);
    s.cbNoteHauteHt = Texte(fdp);
    s.txtNbNotes = Texte(fdp);
    s.txtNbMesures = Texte(fdp);
    s.cbTypeNotes = Texte(fdp);
    s.cbCle = Texte(fdp);
    s.cbZoom = Texte(fdp);
    s.txtNomFichierSon = Texte(fdp);
    s.txtTpsMetronome = Texte(fdp);

    // Supplies the values that have no field in the entries, such as the two folders compared at
    // the end.
    const Parametres actuels = ParametresParDefaut(QStringLiteral("/home/eleve/"));
    const ResultatOptions r = ValiderOptions(s, actuels);

    // The first three checks come before the metronome field is filled in.
    const bool champVide = s.txtIntervalle.isEmpty() || s.cbNoteBasseNt.isEmpty()
                           || s.cbNoteBasseHt.isEmpty() || s.cbNoteHauteNt.isEmpty()
                           || s.cbNoteHauteHt.isEmpty() || s.txtNbNotes.isEmpty()
                           || s.txtNbMesures.isEmpty() || s.cbTypeNotes.isEmpty();
    const std::optional<int> intrv = EnEntier(s.txtIntervalle);
    // A text that is not a number gives no value, which differs from 0, so "abc" counts as filled
    // in while "0" counts as empty.
    const bool periodeVide = s.txtTpsMetronome.isEmpty() || EnEntier(s.txtTpsMetronome) == 0;
    // With an interval of "1000" and a metronome field left empty or at "0", the field must come
    // back as "1000"; a field holding "250" must come back as it was.
    const QString copie = periodeVide ? s.txtIntervalle : s.txtTpsMetronome;
    if (champVide || !intrv || *intrv == 0)
        EXIGER(r.txtTpsMetronome == s.txtTpsMetronome);
    else if (*intrv >= 1 && *intrv <= 65535)
        EXIGER(r.txtTpsMetronome == copie);
    else // an interval out of range may be refused before or after the copy
        EXIGER(r.txtTpsMetronome == s.txtTpsMetronome || r.txtTpsMetronome == copie);

    if (const auto *refus = std::get_if<RefusOptions>(&r.Issue)) {
        EXIGER(QStringList({InformationManquante,
                            NonNumerique,
                            IntervalleNul,
                            MetronomeIncompatible,
                            NbNotesIncorrect,
                            NbMesuresIncorrect,
                            ZoomIncorrect})
                       .contains(refus->Message));
        // The order matters: with an empty field and an interval of "abc", the missing information
        // is what must be reported. If none of these three cases applies, any of the listed
        // messages may come from a later check.
        if (champVide)
            EXIGER(refus->Message == InformationManquante);
        else if (!intrv)
            EXIGER(refus->Message == NonNumerique);
        else if (*intrv == 0)
            EXIGER(refus->Message == IntervalleNul);
        // A message about one particular field must also put the focus on that field.
        if (refus->Message == IntervalleNul)
            EXIGER(refus->Focus == ChampOptions::txtIntervalle);
        if (refus->Message == MetronomeIncompatible)
            EXIGER(refus->Focus == ChampOptions::txtTpsMetronome);
        if (refus->Message == NbNotesIncorrect)
            EXIGER(refus->Focus == ChampOptions::txtNbNotes);
        if (refus->Message == NbMesuresIncorrect)
            EXIGER(refus->Focus == ChampOptions::txtNbMesures);
        if (refus->Message == ZoomIncorrect)
            EXIGER(refus->Focus == ChampOptions::cbZoom);
        return 0;
    }

    const Parametres &p = std::get<Parametres>(r.Issue);
    // The clef and the zoom are not part of champVide, so they are required here: an empty one
    // must have led to a refusal.
    EXIGER(!champVide && !s.cbCle.isEmpty() && !s.cbZoom.isEmpty());
    ExigerJeuUtilisable(p);
    EXIGER(p.Intervalle == *intrv);
    // Read from the returned field, not from the entry, because an empty or zero entry was
    // replaced by the interval.
    const std::optional<int> mtronm = EnEntier(r.txtTpsMetronome);
    EXIGER(mtronm && p.DureeMetronome == *mtronm);
    // The exercise is prepared with these two as they are: neither is adjusted.
    EXIGER(p.DureeMetronome >= 1);
    // The longer duration must be a whole multiple of the shorter: 1000 with 250 passes, as does
    // 500 with 1000, but 1000 with 300 leaves 100. Equal durations take the second branch and
    // leave 0.
    EXIGER(p.Intervalle > p.DureeMetronome ? p.Intervalle % p.DureeMetronome == 0
                                           : p.DureeMetronome % p.Intervalle == 0);
    // An entry that does not read as an integer equals no number, so accepting one fails here as
    // well.
    EXIGER(EnEntier(s.txtNbNotes) == p.NbNotesParmesure);
    EXIGER(EnEntier(s.txtNbMesures) == p.NbMesuresParAff);
    // Only the three levels, which have pictures, are taken.
    const std::optional<int> zoom = EnEntier(s.cbZoom);
    EXIGER(zoom && *zoom == int(p.Zoom) && EstUnZoom(p.Zoom));
    EXIGER(p.LectureDecallee == s.chkDecalle);
    EXIGER(p.AffNomNotes == s.chkNomNotes);
    // Rests are kept only with the type "toutes"; for any other type a ticked box must still give
    // false.
    EXIGER(p.AffSilences == (s.chkSilences && p.MonTypeDeNotes == TypeDeNote::toutes));
    EXIGER(p.UseMetronome == s.chkMetronome);
    EXIGER(p.fPathToSoundFile == s.txtNomFichierSon);
    EXIGER(p.DossierPerso == actuels.DossierPerso && p.DossierDesSons == actuels.DossierDesSons);
    return 0;
}
