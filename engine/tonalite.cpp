/*
 * Answers what a clef and a key signature mean for the notes: bottom line, places of the signs,
 * names and alterations. Keys are signed counts, sharps positive and flats negative, and notes are
 * reduced modulo 7 to find their name whatever the octave. Most functions are plain lookups
 * without state. The bar's accidentals build on them: each note starts from the key's alteration,
 * may change at random, and the change is remembered until the call ends, so one call must cover
 * one whole bar.
 */
#include "engine/tonalite.h"

#include "engine/contenu.h"
#include "settings/nomsnotes.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The order of sharps, Fa Do Sol Ré La Mi Si, as note indices; flats go the other way.
constexpr std::array<int, 7> OrdreDesDieses = {3, 0, 4, 1, 5, 2, 6};

// The treble clef's staircases, in steps above the bottom line: sharps from the top line down
// and up again, flats from the middle line.
constexpr std::array<int, 7> DiesesEnSol = {8, 5, 9, 6, 3, 7, 4};
// Step 0 is Mi in this clef, so 4 is Si and 7 the Mi above, following the order of flats.
constexpr std::array<int, 7> BemolsEnSol = {4, 7, 3, 6, 2, 5, 1};
// The tenor clef's sharps would climb above the staff: they start on its second line instead.
constexpr std::array<int, 7> DiesesEnUt4 = {2, 6, 3, 7, 4, 8, 5};

// Out of a hundred notes, how many change against the key.
int ChancesSurCent(NiveauAlterations niveau)
{
    // No default case: the level without accidentals leaves the switch and gets 0, which keeps the
    // generator unused.
    switch (niveau) {
    case NiveauAlterations::aucune:
        break;
    case NiveauAlterations::rares:
        return 10;
    case NiveauAlterations::frequentes:
        return 35;
    }
    return 0;
}

// From seven flats to seven sharps, so the key's signed count plus 7 is the index and Do sits at
// 7.
const std::array<const char *, 15> &Tonalites()
{
    static constexpr std::array<const char *, 15> noms{"Do♭",
                                                       "Sol♭",
                                                       "Ré♭",
                                                       "La♭",
                                                       "Mi♭",
                                                       "Si♭",
                                                       "Fa",
                                                       "Do",
                                                       "Sol",
                                                       "Ré",
                                                       "La",
                                                       "Mi",
                                                       "Si",
                                                       "Fa♯",
                                                       "Do♯"};
    return noms;
}

} // namespace

// Only the choice `specifiee` lets the training parameters' clef through; the others override it.
TypeDeCle CleEnVigueur(TypeDeCle specifiee, CleChoisie choisie)
{
    switch (choisie) {
    case CleChoisie::specifiee:
        break;
    case CleChoisie::ut3:
        return TypeDeCle::ut3;
    case CleChoisie::ut4:
        return TypeDeCle::ut4;
    case CleChoisie::sol8:
        return TypeDeCle::sol8;
    case CleChoisie::piano:
        // The upper staff's: what a display needs of one clef (an answer that matched no note).
        return TypeDeCle::sol;
    }
    return specifiee;
}

int AlterationDeLArmure(int armure, NumeroNote note)
{
    // Counts beyond seven signs are treated as seven, which keeps the index inside the table.
    const int nb = std::min(std::abs(armure), 7);
    const int indice = note % 7;
    for (int k = 0; k < nb; ++k) {
        // Flats read the table from its end: for -2, k = 0 and 1 give entries 6 and 5, that is Si
        // and Mi.
        const int altere = armure > 0 ? OrdreDesDieses[size_t(k)] : OrdreDesDieses[size_t(6 - k)];
        if (altere == indice)
            return armure > 0 ? 1 : -1;
    }
    return 0;
}

QString NomDeLArmure(int armure)
{
    // Keeps the index below between 0 and 14.
    armure = std::clamp(armure, -7, 7);
    const QString tonalite
            = QString::fromUtf8(Tonalites()[size_t(armure + 7)]) + QStringLiteral(" majeur");
    if (armure == 0)
        return tonalite;
    const int nb = std::abs(armure);
    // For -3 the index is 4 and the result "3 bémols (Mi♭ majeur)"; the plural starts at two
    // signs.
    const QString signes = armure > 0
                                   ? (nb > 1 ? QStringLiteral("dièses") : QStringLiteral("dièse"))
                                   : (nb > 1 ? QStringLiteral("bémols") : QStringLiteral("bémol"));
    return QStringLiteral("%1 %2 (%3)").arg(nb).arg(signes, tonalite);
}

std::array<int, 7> PasDeLArmure(TypeDeCle cle, int armure)
{
    const bool dieses = armure > 0;
    // A key of 0 also gets the flats' table; it is harmless only because the caller uses the first
    // |armure| entries, here none.
    std::array<int, 7> pas = dieses ? DiesesEnSol : BemolsEnSol;
    int decalage = 0;
    switch (cle) {
    case TypeDeCle::sol:
    case TypeDeCle::sol8:
        break;
    case TypeDeCle::fa:
        // The shift undoes the change of bottom line: it is Sol here, two names above Mi, so the
        // same sign stands two steps lower. The first sharp, Fa, goes from 8 to 6.
        decalage = -2;
        break;
    case TypeDeCle::ut3:
        decalage = -1;
        break;
    case TypeDeCle::ut4:
        // Returned unshifted, since this table is already in the tenor clef's own steps. Shifting
        // the treble one by 1 would put the third sharp at step 10, on a ledger line.
        if (dieses)
            return DiesesEnUt4;
        decalage = 1;
        break;
    }
    for (int &p : pas)
        p += decalage;
    return pas;
}

NumeroNote NumeroLigneDuBasDe(TypeDeCle cle)
{
    // These names must agree with the shifts in PasDeLArmure, or the key's signs would stand on
    // the wrong lines.
    switch (cle) {
    case TypeDeCle::sol:
    case TypeDeCle::sol8:
        break;
    case TypeDeCle::fa:
        return NoteEnClairToNumeroNote(QStringLiteral("Sol"), 4);
    case TypeDeCle::ut3:
        return NoteEnClairToNumeroNote(QStringLiteral("Fa"), 4);
    case TypeDeCle::ut4:
        return NoteEnClairToNumeroNote(QStringLiteral("Ré"), 4);
    }
    return NoteEnClairToNumeroNote(QStringLiteral("Mi"), 4);
}

QString NomAltere(NumeroNote note, int alteration)
{
    // Only the sign of the alteration counts; its size is not shown.
    const QString &nom = NomDeNote(NumeroNote(note % 7));
    if (alteration > 0)
        return nom + QStringLiteral("♯");
    if (alteration < 0)
        return nom + QStringLiteral("♭");
    return nom;
}

void AltererMesure(int armure,
                   NiveauAlterations niveau,
                   std::span<const qint16> notes,
                   std::span<const bool> estNote,
                   GenerateurAleatoire &generateur,
                   std::span<qint8> alterations,
                   std::span<Signe> signes)
{
    const int chances = ChancesSurCent(niveau);
    // What each line or space carries so far in the bar: the key, until an accidental.
    struct Tenue
    {
        qint16 note;
        qint8 alteration;
    };
    // Only notes that have changed take an entry; the others are worked out from the key each
    // time. Once the table is full, a change on a new note applies to that note alone.
    std::array<Tenue, 16> tenues{};
    int nbTenues = 0;
    // The shortest span sets the limit, so entries of a longer output beyond it are not written.
    const size_t n = std::min({notes.size(), estNote.size(), alterations.size(), signes.size()});
    for (size_t i = 0; i < n; ++i) {
        // Written before the rest test, so that a rest leaves no old sign or alteration behind.
        signes[i] = Signe::aucun;
        alterations[i] = 0;
        if (!estNote[i])
            continue;
        const NumeroNote note = NumeroNote(notes[i]);
        Tenue *tenue = nullptr;
        for (int k = 0; k < nbTenues; ++k) {
            // Compares whole note numbers: an accidental does not carry over to the same name in
            // another octave.
            if (tenues[size_t(k)].note == notes[i])
                tenue = &tenues[size_t(k)];
        }
        int courante = tenue ? tenue->alteration : AlterationDeLArmure(armure, note);
        // Draws 0 to 9 pass for a chance of 10. The second draw happens only after a change, so
        // altering this order changes the sequence that a given generator produces.
        if (chances > 0 && generateur.Tirer(100) < chances) {
            // One of the two other alterations, each as likely.
            const int autre = generateur.Tirer(2);
            // In a key of one sharp, a Fa starts at 1 and may become 0 or -1. If it becomes 0 it
            // gets a natural sign, and the next Fa on that line starts from 0, with no sign unless
            // it changes again.
            const std::array<int, 2> choix = courante == 0  ? std::array{1, -1}
                                             : courante > 0 ? std::array{0, -1}
                                                            : std::array{0, 1};
            courante = choix[size_t(autre)];
            signes[i] = courante > 0 ? Signe::diese : courante < 0 ? Signe::bemol : Signe::becarre;
            // An existing entry is updated in place, so a later note finds the latest change, not
            // the first.
            if (tenue)
                tenue->alteration = qint8(courante);
            else if (nbTenues < int(tenues.size()))
                tenues[size_t(nbTenues++)] = {notes[i], qint8(courante)};
        }
        alterations[i] = qint8(courante);
    }
}
