/*
 * Converts between numbers or enum values and the French texts of notes, clefs and note values,
 * and builds the default training parameters. Three tables serve both directions: indexing one
 * gives a text, and PositionDans searches it to give back the index. A text that matches nothing
 * gives the table's size, one past its last entry, and the conversions pass that on without
 * reporting an error.
 */
#include "settings/parametres.h"

#include "settings/nomsnotes.h"

#include <array>

namespace {

// Built on first use, not before main(): a global of another file may convert names then.
const std::array<QString, 7> &NomsDesNotes()
{
    // An entry's index is the note number modulo 7, so reordering the names would change what
    // existing numbers mean.
    static const std::array<QString, 7> noms = {QStringLiteral("Do"),
                                                QStringLiteral("Ré"),
                                                QStringLiteral("Mi"),
                                                QStringLiteral("Fa"),
                                                QStringLiteral("Sol"),
                                                QStringLiteral("La"),
                                                QStringLiteral("Si")};
    return noms;
}

const std::array<QString, 2> &NomsDesCles()
{
    // Indexes match sol = 0 and fa = 1; the clefs numbered from 3 up have no text here.
    static const std::array<QString, 2> noms = {QStringLiteral("sol"), QStringLiteral("fa")};
    return noms;
}

const std::array<QString, 6> &NomsDesValeurs()
{
    // Same order as the first six TypeDeNote values; the rests follow, from 6.
    static const std::array<QString, 6> noms = {QStringLiteral("toutes"),
                                                QStringLiteral("doublecroche"),
                                                QStringLiteral("croche"),
                                                QStringLiteral("noire"),
                                                QStringLiteral("blanche"),
                                                QStringLiteral("ronde")};
    return noms;
}

// Position of the first exact match, or the table's size when nothing matches.
template<std::size_t N>
int PositionDans(const std::array<QString, N> &table, const QString &texte)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i] == texte)
            return int(i);
    }
    return int(N);
}

} // namespace

int DureeDeType(TypeDeNote type)
{
    // No default label, so a compiler can warn when a new kind is left out.
    switch (type) {
    case TypeDeNote::doublecroche:
    case TypeDeNote::silquartsoupir:
        return 1;
    case TypeDeNote::croche:
    case TypeDeNote::sildemisoupir:
        return 2;
    case TypeDeNote::noire:
    case TypeDeNote::silsoupir:
        return 4;
    case TypeDeNote::blanche:
    case TypeDeNote::sildemipause:
        return 8;
    case TypeDeNote::ronde:
    case TypeDeNote::silpause:
        return 16;
    case TypeDeNote::toutes:
        break;
    }
    return 0;
}

Parametres ParametresParDefaut(const QString &dossierPerso)
{
    Parametres p;
    p.DossierPerso = dossierPerso;
    // Plain joining: without the final "/" the folder's name would run into the home folder's.
    p.DossierDesSons = dossierPerso + QStringLiteral(".Portelecteur/");
    p.fPathToSoundFile = p.DossierDesSons + QStringLiteral("SonMetronome0.wav");
    // 4 × 7 + 0 = 28; the upper note is 6 × 7 + 4 = 46.
    p.NoteBasse = NoteEnClairToNumeroNote(QStringLiteral("Do"), 4);
    p.NoteHaute = NoteEnClairToNumeroNote(QStringLiteral("Sol"), 6);
    return p;
}

const QString &NomDeNote(NumeroNote numero)
{
    return NomsDesNotes()[numero % 7];
}

void NumeroNoteToNoteEnClair(NumeroNote numero, QString &NomNote, quint16 &HauteurNote)
{
    NomNote = NomDeNote(numero);
    HauteurNote = numero / 7;
}

NumeroNote NoteEnClairToNumeroNote(const QString &NomNote, quint16 HauteurNote)
{
    // An unknown name counts as 7: with octave 4 it gives 35, which reads back as "Do5".
    return NumeroNote(HauteurNote * 7 + PositionDans(NomsDesNotes(), NomNote));
}

QString NumeroNoteToString(NumeroNote numero)
{
    return NomDeNote(numero) + QString::number(numero / 7);
}

QString TypeCleToString(TypeDeCle cle)
{
    const auto i = std::size_t(cle);
    return i < NomsDesCles().size() ? NomsDesCles()[i] : QString();
}

TypeDeCle StringToTypeCle(const QString &clestr)
{
    return TypeDeCle(PositionDans(NomsDesCles(), clestr));
}

QString TypeNoteToString(TypeDeNote typnt)
{
    const auto i = std::size_t(typnt);
    return i < NomsDesValeurs().size() ? NomsDesValeurs()[i] : QString();
}

TypeDeNote StringToTypeNote(const QString &ntstr)
{
    // An unknown text gives 6, which is silpause, so EstUneNote rejects the result.
    return TypeDeNote(PositionDans(NomsDesValeurs(), ntstr));
}
