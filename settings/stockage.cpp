/*
 * Loads the parameters from the settings store and saves them back, each through a Registre that
 * lives for that one pass. On loading, a reader per kind of value returns an empty optional for
 * whatever it refuses, and Affecter then leaves the parameter alone; the sound path is the
 * exception, expanded but not checked. Saving writes the values as they are, and CloseKey decides
 * whether it succeeded. Value names and text forms are shared by both directions, so a change on
 * one side needs the same change on the other. The sound folder itself is not stored:
 * p.DossierDesSons must be set before either call.
 */
#include "settings/stockage.h"

#include "settings/nomsnotes.h"

#include <QDir>

namespace {

const QString CleDesReglages = QStringLiteral("Software\\Portelecteur");

// A sound file of the sound folder is stored after this marker instead of the folder, so that
// it follows the user's home folder.
const QString MarqueDossierDesSons = QStringLiteral("..\\");

// Inverse of CheminDuSonStocke. With the folder "/sons/", "/sons/tic.wav" is stored as
// "..\tic.wav", while "/autre/tic.wav" is stored whole.
QString FormeStockeeDuSon(const QString &chemin, const QString &dossierDesSons)
{
    // Every text starts with an empty one, so without the first test an unset folder would put the
    // marker in front of any path.
    if (!dossierDesSons.isEmpty() && chemin.startsWith(dossierDesSons))
        return MarqueDossierDesSons + chemin.mid(dossierDesSons.size());
    return chemin;
}

// The marker is replaced by the folder in force now, which may differ from the one at the time of
// saving. A text without the marker is taken as a full path.
QString CheminDuSonStocke(const QString &stocke, const QString &dossierDesSons)
{
    if (stocke.startsWith(MarqueDossierDesSons))
        return dossierDesSons + stocke.mid(MarqueDossierDesSons.size());
    return stocke;
}

// Intervals and metronome periods are divided by: a stored 0 would stop the program.
std::optional<quint16> LireDuree(const Registre &registre, const QString &nom)
{
    const auto entier = registre.ReadInteger(nom);
    // The test is made on the value cut to 16 bits, the one that is returned and later divided by:
    // 65536 is not 0 as read, but becomes 0 here and is refused.
    if (!entier || quint16(*entier) == 0)
        return std::nullopt;
    return quint16(*entier);
}

// The bounds are those of EstUnNombreParMesure in validation.cpp. Keep them equal, or a count
// accepted in the dialog would be dropped at the next start.
std::optional<quint16> LireNombre(const Registre &registre, const QString &nom)
{
    const auto entier = registre.ReadInteger(nom);
    if (!entier || *entier < 1 || *entier > 4)
        return std::nullopt;
    return quint16(*entier);
}

// Same three levels as EstUnZoom in validation.cpp; a new level has to be added in both places.
std::optional<quint16> LireZoom(const Registre &registre)
{
    const auto entier = registre.ReadInteger(QStringLiteral("Zoom"));
    if (!entier || (*entier != 100 && *entier != 150 && *entier != 200))
        return std::nullopt;
    return quint16(*entier);
}

// A stored 0 gives false, which overwrites the parameter; a missing value gives an empty optional,
// which does not. Any integer other than 0 counts as true.
std::optional<bool> LireDrapeau(const Registre &registre, const QString &nom)
{
    const auto entier = registre.ReadInteger(nom);
    if (!entier)
        return std::nullopt;
    return *entier != 0;
}

// The last character is the octave, the rest the name. Only the text of a note from "Do0" to
// "Si9" is taken: an octave of 10 or more would be split wrongly, an unknown name would land on
// the next octave's "Do".
std::optional<NumeroNote> LireNote(const Registre &registre, const QString &nom)
{
    const auto texte = registre.ReadString(nom);
    if (!texte || texte->isEmpty())
        return std::nullopt;
    const char16_t chiffre = texte->back().unicode();
    if (chiffre < u'0' || chiffre > u'9')
        return std::nullopt;
    // "Sol4" is split into "Sol" and 4. Converting the number back to text and comparing is what
    // detects an unknown name, since the conversion itself reports no error.
    const NumeroNote note = NoteEnClairToNumeroNote(texte->chopped(1), quint16(chiffre - u'0'));
    if (NumeroNoteToString(note) != *texte)
        return std::nullopt;
    return note;
}

std::optional<TypeDeNote> LireTypeDeNotes(const Registre &registre)
{
    const auto texte = registre.ReadString(QStringLiteral("TypeNotes"));
    if (!texte)
        return std::nullopt;
    const TypeDeNote type = StringToTypeNote(*texte);
    // Relies on the order of the enumerators: silpause and whatever follows it are refused, so a
    // note value that should be loadable must be declared before it.
    if (type >= TypeDeNote::silpause)
        return std::nullopt;
    return type;
}

std::optional<TypeDeCle> LireCle(const Registre &registre)
{
    const auto texte = registre.ReadString(QStringLiteral("TypeCles"));
    if (!texte)
        return std::nullopt;
    const TypeDeCle cle = StringToTypeCle(*texte);
    if (cle != TypeDeCle::sol && cle != TypeDeCle::fa)
        return std::nullopt;
    return cle;
}

// T is deduced from both arguments, so a reader must return exactly the type of the field it
// feeds; a mismatch does not compile instead of converting silently.
template<typename T>
void Affecter(T &parametre, const std::optional<T> &lu)
{
    if (lu)
        parametre = *lu;
}

} // namespace

void RetrieveFromRegistry(Parametres &p, const QString &fichier)
{
    Registre registre(fichier);
    // On a first start there is no key yet, and the parameters stay as the caller set them.
    if (!registre.KeyExists(CleDesReglages))
        return;
    registre.OpenKeyReadOnly(CleDesReglages);

    Affecter(p.Intervalle, LireDuree(registre, QStringLiteral("Intervalle")));
    Affecter(p.NoteBasse, LireNote(registre, QStringLiteral("NoteBasse")));
    Affecter(p.NoteHaute, LireNote(registre, QStringLiteral("NoteHaute")));
    Affecter(p.NbNotesParmesure, LireNombre(registre, QStringLiteral("NbNotes")));
    Affecter(p.NbMesuresParAff, LireNombre(registre, QStringLiteral("NbMesures")));
    Affecter(p.MonTypeDeNotes, LireTypeDeNotes(registre));
    Affecter(p.MonTypeDeCle, LireCle(registre));
    Affecter(p.LectureDecallee, LireDrapeau(registre, QStringLiteral("Decaller")));
    Affecter(p.AffNomNotes, LireDrapeau(registre, QStringLiteral("NomNotes")));
    Affecter(p.Zoom, LireZoom(registre));
    Affecter(p.AffSilences, LireDrapeau(registre, QStringLiteral("Silences")));
    if (const auto son = registre.ReadString(QStringLiteral("MetronomeSndFile")))
        p.fPathToSoundFile = CheminDuSonStocke(*son, p.DossierDesSons);
    Affecter(p.UseMetronome, LireDrapeau(registre, QStringLiteral("UtiliserMetronome")));
    Affecter(p.DureeMetronome, LireDuree(registre, QStringLiteral("tpsMetronome")));

    registre.CloseKey();
}

bool StoreInRegistry(const Parametres &p, QString *messageErreur, const QString &fichier)
{
    const QString FichierSon = FormeStockeeDuSon(p.fPathToSoundFile, p.DossierDesSons);

    Registre registre(fichier);
    // The first save has no key to open, hence the `true` that lets it be created.
    registre.OpenKey(CleDesReglages, true);
    registre.WriteInteger(QStringLiteral("Intervalle"), p.Intervalle);
    registre.WriteString(QStringLiteral("NoteBasse"), NumeroNoteToString(p.NoteBasse));
    registre.WriteString(QStringLiteral("NoteHaute"), NumeroNoteToString(p.NoteHaute));
    registre.WriteInteger(QStringLiteral("NbNotes"), p.NbNotesParmesure);
    registre.WriteInteger(QStringLiteral("NbMesures"), p.NbMesuresParAff);
    registre.WriteString(QStringLiteral("TypeNotes"), TypeNoteToString(p.MonTypeDeNotes));
    registre.WriteString(QStringLiteral("TypeCles"), TypeCleToString(p.MonTypeDeCle));
    registre.WriteString(QStringLiteral("MetronomeSndFile"), FichierSon);
    registre.WriteInteger(QStringLiteral("UtiliserMetronome"), p.UseMetronome ? 1 : 0);
    registre.WriteInteger(QStringLiteral("tpsMetronome"), p.DureeMetronome);
    registre.WriteInteger(QStringLiteral("Decaller"), p.LectureDecallee ? 1 : 0);
    registre.WriteInteger(QStringLiteral("NomNotes"), p.AffNomNotes ? 1 : 0);
    registre.WriteInteger(QStringLiteral("Zoom"), p.Zoom);
    registre.WriteInteger(QStringLiteral("Silences"), p.AffSilences ? 1 : 0);
    // The writes above return nothing, so this is the one place where a failed save shows.
    if (registre.CloseKey())
        return true;

    if (messageErreur) {
        *messageErreur = QStringLiteral("Les paramètres n'ont pas pu être enregistrés dans le "
                                        "fichier « %1 ». Ils restent en vigueur jusqu'à la "
                                        "fermeture du programme.")
                                 .arg(QDir::toNativeSeparators(fichier));
    }
    return false;
}
