/*
 * Turns the raw texts and ticks of the options dialog into a complete Parametres, or stops at the
 * first entry that fails. ValiderOptions goes by stages: missing texts, the two durations, the
 * counts, the octaves, notes and zoom, then the note value and the clef. Later stages lean on
 * earlier ones, because an optional is dereferenced, or a number narrowed to 16 bits, only once
 * its check has passed. The order also decides which message the user gets when several entries
 * are wrong, so moving a check changes what is shown.
 */
#include "settings/validation.h"

#include "settings/nomsnotes.h"

#include <optional>

namespace {

const QString InformationManquante = QStringLiteral("Il manque une information capitale");
const QString NonNumerique = QStringLiteral("Erreur : information non numérique");
const QString IntervalleNul = QStringLiteral(
        "L'intervalle d'affichage ne peut pas être une valeur nulle: définissez un temps en ms");
const QString MetronomeIncompatible = QStringLiteral(
        "La durée du métronome doit être un multiple ou un diviseur de l'intervalle d'affichage");
const QString NbNotesIncorrect = QStringLiteral("Le nombre de notes n'est pas correct");
const QString NbMesuresIncorrect = QStringLiteral("Le nombre de mesures n'est pas correct");
const QString ZoomIncorrect = QStringLiteral("Le zoom doit valoir 100, 150 ou 200\u00a0%");

// The whole text must be a decimal number that fits an int: "12a" gives nothing. "-5" and "70000"
// do pass, and are left to the range checks of the caller.
std::optional<int> EnEntier(const QString &texte)
{
    bool ok = false;
    const int entier = texte.toInt(&ok, 10);
    return ok ? std::optional(entier) : std::nullopt;
}

// Intervals and periods are unsigned 16-bit and divide each other.
bool EstUneDuree(int ms)
{
    return ms >= 1 && ms <= 65535;
}

// The stored form keeps one digit of octave.
bool EstUneOctave(int octave)
{
    return octave >= 0 && octave <= 9;
}

// The last note a one-digit octave names is "Si9"; an unknown name at octave 9 would be "Do10".
bool EstUneNoteNommable(NumeroNote note)
{
    // Note numbers grow with the octave, so one comparison with the highest name is enough.
    return note <= NoteEnClairToNumeroNote(QStringLiteral("Si"), 9);
}

// Only these zoom levels have pictures: any other would be kept and never drawn.
bool EstUnZoom(int zoom)
{
    return zoom == 100 || zoom == 150 || zoom == 200;
}

bool EstUnNombreParMesure(int nombre)
{
    return nombre >= 1 && nombre <= 4;
}

// The result comes in by value with the metronome text already settled, so a refusal still carries
// that text back to the dialog.
ResultatOptions
Refus(ResultatOptions resultat, const QString &message, ChampOptions focus = ChampOptions::Aucun)
{
    resultat.Issue = RefusOptions{message, focus};
    return resultat;
}

} // namespace

ResultatOptions ValiderOptions(const SaisieOptions &s, const Parametres &actuels)
{
    ResultatOptions r;
    // Copied before the first check, so that even the earliest refusal returns the field as the
    // user left it.
    r.txtTpsMetronome = s.txtTpsMetronome;

    // The metronome period is left out because it may be empty. The clef and the zoom are tested
    // further down, after the durations.
    for (const QString *texte : {&s.txtIntervalle,
                                 &s.cbNoteBasseNt,
                                 &s.cbNoteBasseHt,
                                 &s.cbNoteHauteNt,
                                 &s.cbNoteHauteHt,
                                 &s.txtNbNotes,
                                 &s.txtNbMesures,
                                 &s.cbTypeNotes}) {
        if (texte->isEmpty())
            return Refus(r, InformationManquante);
    }

    const auto intrv = EnEntier(s.txtIntervalle);
    if (!intrv)
        return Refus(r, NonNumerique);
    // Zero is tested before the range, which would refuse it too but with the message for a text
    // that is not a number.
    if (*intrv == 0)
        return Refus(r, IntervalleNul, ChampOptions::txtIntervalle);
    if (!EstUneDuree(*intrv))
        return Refus(r, NonNumerique, ChampOptions::txtIntervalle);

    // No period, or a null one, means one tick per display; "00" counts as null, so that the
    // period never divides by zero.
    if (r.txtTpsMetronome.isEmpty() || EnEntier(r.txtTpsMetronome) == 0)
        r.txtTpsMetronome = s.txtIntervalle;
    // Read again because the text may just have been replaced by the interval's. A text such as
    // "abc" also arrives here: an empty optional is not equal to 0, so it was not replaced.
    const auto mtronm = EnEntier(r.txtTpsMetronome);
    if (!mtronm)
        return Refus(r, NonNumerique);
    if (!EstUneDuree(*mtronm))
        return Refus(r, NonNumerique, ChampOptions::txtTpsMetronome);
    // The larger is divided by the smaller, and neither can be 0 after the range checks. 1000 with
    // 250 leaves 0 and passes, as does 500 with 1500; 1000 with 300 leaves 100 and is refused.
    // Equal values take the second branch and leave 0.
    const bool accorde = *intrv > *mtronm ? *intrv % *mtronm == 0 : *mtronm % *intrv == 0;
    if (!accorde)
        return Refus(r, MetronomeIncompatible, ChampOptions::txtTpsMetronome);

    const auto nbnt = EnEntier(s.txtNbNotes);
    if (!nbnt)
        return Refus(r, NbNotesIncorrect, ChampOptions::txtNbNotes);
    const auto nbms = EnEntier(s.txtNbMesures);
    if (!nbms)
        return Refus(r, NbMesuresIncorrect, ChampOptions::txtNbMesures);
    if (s.cbCle.isEmpty() || s.cbZoom.isEmpty())
        return Refus(r, InformationManquante);
    // The ranges come after the test for an empty clef or zoom: with 9 notes and no zoom chosen,
    // the user first hears of the missing entry.
    if (!EstUnNombreParMesure(*nbnt))
        return Refus(r, NbNotesIncorrect, ChampOptions::txtNbNotes);
    if (!EstUnNombreParMesure(*nbms))
        return Refus(r, NbMesuresIncorrect, ChampOptions::txtNbMesures);

    const auto octaveBasse = EnEntier(s.cbNoteBasseHt);
    const auto octaveHaute = EnEntier(s.cbNoteHauteHt);
    const auto zoom = EnEntier(s.cbZoom);
    if (!octaveBasse || !octaveHaute || !zoom)
        return Refus(r, NonNumerique);
    if (!EstUneOctave(*octaveBasse))
        return Refus(r, NonNumerique, ChampOptions::cbNoteBasseHt);
    if (!EstUneOctave(*octaveHaute))
        return Refus(r, NonNumerique, ChampOptions::cbNoteHauteHt);
    // The octaves are known to lie between 0 and 9 here, so the narrowing loses nothing.
    const NumeroNote noteBasse = NoteEnClairToNumeroNote(s.cbNoteBasseNt, quint16(*octaveBasse));
    const NumeroNote noteHaute = NoteEnClairToNumeroNote(s.cbNoteHauteNt, quint16(*octaveHaute));
    if (!EstUneNoteNommable(noteBasse))
        return Refus(r, NonNumerique, ChampOptions::cbNoteBasseHt);
    if (!EstUneNoteNommable(noteHaute))
        return Refus(r, NonNumerique, ChampOptions::cbNoteHauteHt);
    if (!EstUnZoom(*zoom))
        return Refus(r, ZoomIncorrect, ChampOptions::cbZoom);

    // A parameter set never holds a rest as the note value, nor a clef that names nothing.
    const TypeDeNote type = StringToTypeNote(s.cbTypeNotes);
    if (type >= TypeDeNote::silpause)
        return Refus(r, InformationManquante, ChampOptions::cbTypeNotes);
    const TypeDeCle cle = StringToTypeCle(s.cbCle);
    if (cle != TypeDeCle::sol && cle != TypeDeCle::fa)
        return Refus(r, InformationManquante, ChampOptions::cbCle);

    // Starting from a copy keeps what the dialog does not enter, such as the sound folder, and
    // leaves `actuels` untouched.
    Parametres p = actuels;
    p.Intervalle = quint16(*intrv);
    p.DureeMetronome = quint16(*mtronm);
    p.NoteBasse = noteBasse;
    p.NoteHaute = noteHaute;
    p.NbNotesParmesure = quint16(*nbnt);
    p.NbMesuresParAff = quint16(*nbms);
    p.MonTypeDeNotes = type;
    p.MonTypeDeCle = cle;
    p.LectureDecallee = s.chkDecalle;
    p.AffNomNotes = s.chkNomNotes;
    // Rests stand in for notes only when every note value may appear.
    p.AffSilences = s.chkSilences && type == TypeDeNote::toutes;
    p.Zoom = quint16(*zoom);
    p.fPathToSoundFile = s.txtNomFichierSon;
    p.UseMetronome = s.chkMetronome;
    // Replaces the RefusOptions that the variant holds by default; until this line the result
    // reads as a refusal.
    r.Issue = p;
    return r;
}
