/*
 * Converts the extra settings between their fields and the texts or integers kept in the "Extras"
 * group of a settings file. Small tables pair each enumerated value with its stored text and serve
 * both directions. When loading, each reader returns an empty optional for a value that is absent
 * or not acceptable, and Affecter then leaves the field as it was, so one bad entry costs only
 * itself. When saving, every setting is written in the form its reader accepts, and closing the
 * group tells whether it worked.
 */
#include "settings/extras.h"

#include "settings/nomsnotes.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace {

const QString GroupeExtras = QStringLiteral("Extras");

// In this table and those below, the texts are what settings files hold: changing one makes the
// value already stored under it unreadable. A new enumerator needs a row, or it is saved as an
// empty text.
constexpr std::array<std::pair<SortieMetronome, const char *>, 2> Sorties{{
        {SortieMetronome::externe, "externe"},
        {SortieMetronome::integre, "integre"},
}};

constexpr std::array<std::pair<ModeMicro, const char *>, 2> ModesMicro{{
        {ModeMicro::instrument, "instrument"},
        {ModeMicro::voix, "voix"},
}};

// Goes from value to stored text. A value without a row gives an empty string, which Choix does
// not recognise on the next load.
template<typename T, std::size_t N>
QString TexteDe(const std::array<std::pair<T, const char *>, N> &table, T valeur)
{
    for (const auto &[v, texte] : table) {
        if (v == valeur)
            return QString::fromLatin1(texte);
    }
    return {};
}

// The reverse of TexteDe: reads the text under `nom` and looks for its row. The comparison is
// exact, capitals included. A missing entry and an unknown text give the same empty result, so the
// caller keeps its current value in both cases.
template<typename T, std::size_t N>
std::optional<T> Choix(const Registre &registre,
                       const QString &nom,
                       const std::array<std::pair<T, const char *>, N> &table)
{
    const auto texte = registre.ReadString(nom);
    if (!texte)
        return std::nullopt;
    for (const auto &[valeur, stocke] : table) {
        if (*texte == QLatin1String(stocke))
            return valeur;
    }
    return std::nullopt;
}

// Only 0 and 1 are flags here: anything else was not written by the program.
std::optional<bool> Drapeau(const Registre &registre, const QString &nom)
{
    const auto entier = registre.ReadInteger(nom);
    if (!entier || (*entier != 0 && *entier != 1))
        return std::nullopt;
    return *entier == 1;
}

// "30" and "15" are stored as texts and read through Choix, not as integers. ToleranceCents gives
// the number of cents for each value.
constexpr std::array<std::pair<JustesseExigee, const char *>, 3> Justesses{{
        {JustesseExigee::lecture, "lecture"},
        {JustesseExigee::cents30, "30"},
        {JustesseExigee::cents15, "15"},
}};

constexpr std::array<std::pair<NiveauAlterations, const char *>, 3> NiveauxAlterations{{
        {NiveauAlterations::aucune, "aucune"},
        {NiveauAlterations::rares, "rares"},
        {NiveauAlterations::frequentes, "frequentes"},
}};

constexpr std::array<std::pair<CleChoisie, const char *>, 5> ClesChoisies{{
        {CleChoisie::specifiee, "specifiee"},
        {CleChoisie::ut3, "ut3"},
        {CleChoisie::ut4, "ut4"},
        {CleChoisie::sol8, "sol8"},
        {CleChoisie::piano, "piano"},
}};

const QString ArmureAuHasard = QStringLiteral("hasard");

// The key: a count of sharps (positive) or flats (negative), or "hasard".
void LireArmure(const Registre &registre, Extras &e)
{
    // One entry holds either an integer or a word, so the integer is tried first. A count beyond
    // ArmureMax either way leaves both fields untouched, while an accepted one also switches the
    // random key off.
    if (const auto entier = registre.ReadInteger(QStringLiteral("Armure"))) {
        if (*entier < -Extras::ArmureMax || *entier > Extras::ArmureMax)
            return;
        e.Armure = int(*entier);
        e.ArmureAuHasard = false;
        return;
    }
    // An absent entry is an empty optional, which never equals the word. The count in e.Armure is
    // kept when the key becomes random.
    if (registre.ReadString(QStringLiteral("Armure")) == ArmureAuHasard)
        e.ArmureAuHasard = true;
}

std::optional<int> Diapason(const Registre &registre)
{
    const auto entier = registre.ReadInteger(QStringLiteral("DiapasonLa"));
    // The range is checked on the value as read, before it is narrowed to int; both bounds are
    // accepted.
    if (!entier || *entier < Extras::DiapasonMin || *entier > Extras::DiapasonMax)
        return std::nullopt;
    return int(*entier);
}

std::optional<int> Transposition(const Registre &registre)
{
    const auto entier = registre.ReadInteger(QStringLiteral("Transposition"));
    // The range is symmetric around 0, and a value outside it is ignored, not brought back to the
    // nearest bound.
    if (!entier || *entier < -Extras::TranspositionMax || *entier > Extras::TranspositionMax)
        return std::nullopt;
    return int(*entier);
}

// Any text is accepted, even an empty one: there is no list of names to check it against here.
std::optional<QString> Nom(const Registre &registre, const QString &nom)
{
    return registre.ReadString(nom);
}

// Does the work of Choix for the instruments, whose rows have more than the two fields that Choix
// expects.
std::optional<InstrumentNote> InstrumentLu(const Registre &registre)
{
    const auto texte = registre.ReadString(QStringLiteral("InstrumentNote"));
    if (!texte)
        return std::nullopt;
    for (const GenreInstrument &genre : InstrumentsNote()) {
        if (*texte == QLatin1String(genre.texte))
            return genre.valeur;
    }
    return std::nullopt;
}

// Keeps the setting's current value when nothing valid was read. This is what lets ChargerExtras
// work on top of the values its caller has put in.
template<typename T>
void Affecter(T &reglage, const std::optional<T> &lu)
{
    if (lu)
        reglage = *lu;
}

} // namespace

// The table is static, so the references that this function and GenreDe return stay valid for the
// whole program. Its first row is also GenreDe's fallback: reordering the rows may change that.
const std::array<GenreInstrument, 8> &InstrumentsNote()
{
    static constexpr std::array<GenreInstrument, 8> instruments{{
            {InstrumentNote::piano, "piano", "Piano", 0},
            {InstrumentNote::guitare, "guitare", "Guitare", 24},
            {InstrumentNote::violon, "violon", "Violon", 40},
            {InstrumentNote::violoncelle, "violoncelle", "Violoncelle", 42},
            {InstrumentNote::flute, "flute", "Flûte", 73},
            {InstrumentNote::clarinette, "clarinette", "Clarinette", 71},
            {InstrumentNote::trompette, "trompette", "Trompette", 56},
            {InstrumentNote::voix, "voix", "Voix", 53},
    }};
    return instruments;
}

const GenreInstrument &GenreDe(InstrumentNote instrument)
{
    for (const GenreInstrument &genre : InstrumentsNote()) {
        if (genre.valeur == instrument)
            return genre;
    }
    // A value without a row is treated as the piano, so callers always get a usable row.
    return InstrumentsNote().front();
}

QString TexteDeSortie(SortieMetronome sortie)
{
    return TexteDe(Sorties, sortie);
}

QString TexteDeModeMicro(ModeMicro mode)
{
    return TexteDe(ModesMicro, mode);
}

QString TexteDeJustesse(JustesseExigee justesse)
{
    return TexteDe(Justesses, justesse);
}

// Writes the notes in the order given, separated by single spaces. No notes give an empty string,
// which NotesChoisiesDuTexte reads back as an empty list.
QString TexteDesNotesChoisies(const std::vector<NumeroNote> &notes)
{
    QStringList textes;
    for (NumeroNote note : notes)
        textes << NumeroNoteToString(note);
    return textes.join(QLatin1Char(' '));
}

// Reads names followed by an octave, such as "Do4 Sol5", into a sorted list without duplicates. A
// single bad word refuses the whole text, so a list is never taken in part. An empty text is valid
// and gives an empty list, which differs from no result.
std::optional<std::vector<NumeroNote>> NotesChoisiesDuTexte(const QString &texte)
{
    std::vector<NumeroNote> notes;
    const QStringList mots = texte.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &mot : mots) {
        // Walks back over the final digits to split name from octave: for "Sol5", `chiffres` goes
        // from 4 to 3, leaving "Sol" and "5". A minus sign is no digit and stays in the name, so
        // "Do-1" is refused as an unknown name.
        qsizetype chiffres = mot.size();
        while (chiffres > 0 && mot.at(chiffres - 1).isDigit())
            --chiffres;
        const QString nom = mot.left(chiffres);
        bool nombre = false;
        // A word without digits leaves an empty text here; the conversion fails and `nombre` stays
        // false.
        const int octave = mot.mid(chiffres).toInt(&nombre);
        int position = 0;
        // Tries the seven names in turn; `position` ends at 7 when none matches.
        while (position < 7 && NomDeNote(NumeroNote(position)) != nom)
            ++position;
        // Must come before the conversion below, which is thus given only a known name and an
        // octave from 0 to 9.
        if (!nombre || octave > 9 || position == 7)
            return std::nullopt;
        notes.push_back(NoteEnClairToNumeroNote(nom, quint16(octave)));
    }
    // std::unique removes only neighbouring duplicates, so the sort has to come first: 30, 28, 30
    // becomes 28, 30, 30 and then 28, 30.
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    return notes;
}

QString TexteDEtendue(const EtenduePortee &etendue)
{
    // The lower note goes first, the order that EtendueDuTexte requires when it reads the text
    // back.
    return NumeroNoteToString(etendue.basse) + QLatin1Char(' ') + NumeroNoteToString(etendue.haute);
}

std::optional<EtenduePortee> EtendueDuTexte(const QString &texte, NumeroNote ligneDuBas)
{
    // Read as a list of notes, but kept in the order written: "Sol5 Do4" is no range.
    const QStringList mots = texte.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Extra spaces are ignored, but one note or three is no range.
    if (mots.size() != 2)
        return std::nullopt;
    const auto basse = NotesChoisiesDuTexte(mots[0]);
    const auto haute = NotesChoisiesDuTexte(mots[1]);
    if (!basse || !haute || basse->size() != 1 || haute->size() != 1)
        return std::nullopt;
    const EtenduePortee etendue{basse->front(), haute->front()};
    // Four ledger lines each way: the bottom line less eight steps, the top line plus eight.
    const int plusBasse = int(ligneDuBas) - 8;
    // The top line of a five-line staff is eight steps above the bottom one, and eight more make
    // 16. With a bottom line at 30, notes 22 to 46 would be allowed.
    const int plusHaute = int(ligneDuBas) + 16;
    // Both limits are included, and a range of a single note is accepted. One that goes too far is
    // refused whole, not trimmed.
    if (etendue.basse > etendue.haute || int(etendue.basse) < plusBasse
        || int(etendue.haute) > plusHaute)
        return std::nullopt;
    return etendue;
}

QString TexteDAlterations(NiveauAlterations niveau)
{
    return TexteDe(NiveauxAlterations, niveau);
}

QString TexteDeCle(CleChoisie cle)
{
    return TexteDe(ClesChoisies, cle);
}

float ToleranceCents(JustesseExigee justesse)
{
    // With no default case, a compiler can warn when an enumerator is added and not handled here.
    switch (justesse) {
    case JustesseExigee::lecture:
        break;
    case JustesseExigee::cents30:
        return 30.f;
    case JustesseExigee::cents15:
        return 15.f;
    }
    // Reached for `lecture`: 50 cents is half a semitone, the point where the neighbouring note
    // becomes the nearer one.
    return 50.f;
}

// Overwrites in `e` only what is stored and valid, so the caller must pass it filled with
// defaults. If the group can't be opened, `e` is left exactly as it came.
void ChargerExtras(Extras &e, const QString &fichier)
{
    Registre registre(fichier);
    if (!registre.OpenKeyReadOnly(GroupeExtras))
        return;
    Affecter(e.Metronome, Choix(registre, QStringLiteral("Metronome"), Sorties));
    Affecter(e.AccentAffichage, Drapeau(registre, QStringLiteral("AccentAffichage")));
    // VerificationDuTexte takes a plain text, so an absent entry is sorted out here first; an
    // unknown text is then ignored by Affecter.
    if (const auto texte = registre.ReadString(QStringLiteral("Verification")))
        Affecter(e.Verif, VerificationDuTexte(*texte));
    Affecter(e.OctaveIgnoree, Drapeau(registre, QStringLiteral("OctaveIgnoree")));
    Affecter(e.BonneReponse, Drapeau(registre, QStringLiteral("BonneReponse")));
    Affecter(e.EntendreNote, Drapeau(registre, QStringLiteral("EntendreNote")));
    Affecter(e.Instrument, InstrumentLu(registre));
    Affecter(e.AMonRythme, Drapeau(registre, QStringLiteral("AMonRythme")));
    Affecter(e.ClavierMidi, Nom(registre, QStringLiteral("ClavierMidi")));
    Affecter(e.Micro, Nom(registre, QStringLiteral("Micro")));
    Affecter(e.MicroMode, Choix(registre, QStringLiteral("MicroMode"), ModesMicro));
    Affecter(e.Transposition, Transposition(registre));
    Affecter(e.DiapasonLa, Diapason(registre));
    Affecter(e.Justesse, Choix(registre, QStringLiteral("Justesse"), Justesses));
    Affecter(e.InsisterNotesDifficiles,
             Drapeau(registre, QStringLiteral("InsisterNotesDifficiles")));
    Affecter(e.AdapterVoix, Drapeau(registre, QStringLiteral("AdapterVoix")));

    Affecter(e.PorteeAdaptee, Drapeau(registre, QStringLiteral("PorteeAdaptee")));
    // A stored empty text replaces the current notes with an empty list, whereas an absent entry
    // or one bad word leaves them alone.
    if (const auto texte = registre.ReadString(QStringLiteral("NotesChoisies")))
        Affecter(e.NotesChoisies, NotesChoisiesDuTexte(*texte));

    // Takes the whole of `e`, because this single entry decides two fields together.
    LireArmure(registre, e);
    Affecter(e.Alterations, Choix(registre, QStringLiteral("Alterations"), NiveauxAlterations));
    Affecter(e.Cle, Choix(registre, QStringLiteral("Cle"), ClesChoisies));
    // Each range is checked against the bottom line of its own staff, so the same text may suit
    // one staff and be refused for the other.
    if (const auto texte = registre.ReadString(QStringLiteral("EtendueSol")))
        Affecter(e.EtendueSol, EtendueDuTexte(*texte, LigneDuBasSol));
    if (const auto texte = registre.ReadString(QStringLiteral("EtendueFa")))
        Affecter(e.EtendueFa, EtendueDuTexte(*texte, LigneDuBasFa));

    registre.CloseKey();
}

// Writes every setting, changed or not, and returns whether the group closed successfully. `e` is
// not modified, so a failed save leaves the settings in use as they are. Any entry added here
// needs its counterpart in ChargerExtras under the same name and type.
bool EnregistrerExtras(const Extras &e, QString *messageErreur, const QString &fichier)
{
    Registre registre(fichier);
    registre.OpenKey(GroupeExtras, true);
    registre.WriteString(QStringLiteral("Metronome"), TexteDeSortie(e.Metronome));
    // Flags are written as exactly 0 or 1, the only integers that Drapeau accepts.
    registre.WriteInteger(QStringLiteral("AccentAffichage"), e.AccentAffichage ? 1 : 0);
    registre.WriteString(QStringLiteral("Verification"),
                         QString::fromLatin1(GenreDe(e.Verif).texte));
    registre.WriteInteger(QStringLiteral("OctaveIgnoree"), e.OctaveIgnoree ? 1 : 0);
    registre.WriteInteger(QStringLiteral("BonneReponse"), e.BonneReponse ? 1 : 0);
    registre.WriteInteger(QStringLiteral("EntendreNote"), e.EntendreNote ? 1 : 0);
    registre.WriteString(QStringLiteral("InstrumentNote"),
                         QString::fromLatin1(GenreDe(e.Instrument).texte));
    registre.WriteInteger(QStringLiteral("AMonRythme"), e.AMonRythme ? 1 : 0);
    registre.WriteString(QStringLiteral("ClavierMidi"), e.ClavierMidi);
    registre.WriteString(QStringLiteral("Micro"), e.Micro);
    registre.WriteString(QStringLiteral("MicroMode"), TexteDeModeMicro(e.MicroMode));
    registre.WriteInteger(QStringLiteral("Transposition"), e.Transposition);
    registre.WriteInteger(QStringLiteral("DiapasonLa"), e.DiapasonLa);
    registre.WriteString(QStringLiteral("Justesse"), TexteDeJustesse(e.Justesse));
    registre.WriteInteger(QStringLiteral("InsisterNotesDifficiles"),
                          e.InsisterNotesDifficiles ? 1 : 0);
    registre.WriteInteger(QStringLiteral("AdapterVoix"), e.AdapterVoix ? 1 : 0);

    registre.WriteInteger(QStringLiteral("PorteeAdaptee"), e.PorteeAdaptee ? 1 : 0);
    registre.WriteString(QStringLiteral("NotesChoisies"), TexteDesNotesChoisies(e.NotesChoisies));

    // The word takes the place of the count in the same entry, so e.Armure is not saved while the
    // key is random. LireArmure tells the two forms apart by type.
    if (e.ArmureAuHasard)
        registre.WriteString(QStringLiteral("Armure"), ArmureAuHasard);
    else
        registre.WriteInteger(QStringLiteral("Armure"), e.Armure);
    registre.WriteString(QStringLiteral("Alterations"), TexteDAlterations(e.Alterations));
    registre.WriteString(QStringLiteral("Cle"), TexteDeCle(e.Cle));
    registre.WriteString(QStringLiteral("EtendueSol"), TexteDEtendue(e.EtendueSol));
    registre.WriteString(QStringLiteral("EtendueFa"), TexteDEtendue(e.EtendueFa));

    // The outcome of the whole save is judged here, once, and not after each write.
    if (registre.CloseKey())
        return true;
    // The message is optional: a caller that passes null still learns of the failure from the
    // return value.
    if (messageErreur) {
        *messageErreur = QStringLiteral("Les préférences n'ont pas pu être enregistrées dans le "
                                        "fichier « %1 ». Elles restent en vigueur jusqu'à la "
                                        "fermeture du programme.")
                                 .arg(QDir::toNativeSeparators(fichier));
    }
    return false;
}
