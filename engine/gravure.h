#pragma once

#include "engine/contenu.h"
#include "engine/marques.h"
#include "settings/extras.h"
#include "settings/parametres.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QSize>

#include <optional>
#include <span>
#include <vector>

// The staff engraved at any size: every length follows from one staff space, in device pixels of
// the surface, y growing downwards. The proportions are those of the largest zoom level, whose
// staff space is 16 pixels.
struct GeometrieGravee
{
    qreal dpr = 1;      // device pixels per pixel of the control
    QSize surface;      // in device pixels
    int Interligne = 0; // staff space; a whole number of pixels, so that the lines stay evenly
                        // spaced and sharp
    int EpaisseurLigne = 1;
    int EpaisseurHampe = 1;
    int EpaisseurTrait = 1; // ledger lines
    int EpaisseurBarre = 1;
    int LigneDuBas = 0;     // top row of the bottom staff line
    int OrigineGauche = 0;  // left end of the staff and of the clef
    int LargeurCle = 0;     // room of the clef, before the first bar
    double Distance = 0;    // between two slots of a bar: the display's, see DistanceDeLAffichage
    int LgPetitTrait = 0;   // length of a ledger line
    int PosiNomNoteY = 0;   // top of the row of names
    int TailleNoms = 0;     // pixel size of the names' font
    int TailleReponses = 0; // pixel size of the answers' font
    int NumeroLigneDuBas = 0;
    TypeDeCle cle = TypeDeCle::sol;
    int armure = 0;        // sharps (positive) or flats (negative) engraved after the clef
    int LargeurArmure = 0; // room of the key signature, after the clef's
    int PasArmure = 0;     // from one sign of the key signature to the next
    // An entry with an accidental stands this much more after the previous one, so that its sign
    // clears the previous note; in proportion when a full display draws its slots closer.
    double DistanceNaturelle = 0;
    double SupplementAlteration = 0;
    bool noms = true;
    // The heads drawn again over the lines, so that each shows its colour whole (a chart of
    // colours, not a staff to read).
    bool TetesSurLesLignes = false;
    double largeurNaturelle = 0; // of the widest display the settings can draw, in staff spaces
    double hauteurNaturelle = 0; // from the highest ink to the names' row, in staff spaces

    // The grand staff: a second staff, in the bass clef, EcartPortees rows below the first, whose
    // room for the clef and the key is the same; the names stand under it.
    bool piano = false;
    int EcartPortees = 0;

    bool estVide() const { return Interligne <= 0; }
    // The entry written in clef `portee` stands on the lower staff.
    bool SurLaPorteeFa(std::optional<TypeDeCle> portee) const
    {
        return piano && portee == TypeDeCle::fa;
    }
    // Centre of note `numero` on the staff of its clef.
    double CentreDeNote(int numero, std::optional<TypeDeCle> portee) const;
    // Middle of the rows of staff line k (0 the bottom one); the centre of the notes on it.
    double CentreDeLigne(int k) const;
    // Centre of the line or space of note `numero`.
    double CentreDeNote(int numero) const;
    // Top row of staff line k.
    int RangeeDeLigne(int k) const { return LigneDuBas - k * Interligne; }
    // x of entry `i` (from 0) of a bar that begins at `depart`, and the width of a bar of `nb`
    // entries up to its bar line.
    double XDeLEntree(double depart, int i) const { return depart + (i + 1) * Distance; }
    double LargeurDeMesure(int nb) const { return (nb + 1) * Distance; }
    double DebutDesMesures() const { return OrigineGauche + LargeurCle + LargeurArmure; }
    // From the previous slot (or the bar's start) to an entry engraved with `signe` before it.
    double Avance(Signe signe) const
    {
        if (signe == Signe::aucun || DistanceNaturelle <= 0)
            return Distance;
        return Distance + SupplementAlteration * (Distance / DistanceNaturelle);
    }
};

// What the staff engraves beyond the training parameters: the key, and room for accidentals.
struct NotationGravee
{
    int armure = 0;
    int signesPrevus = 0; // room kept for at least this many signs in the key signature
    bool alterations = false;
    // The grand staff's two ranges, as each staff's clef writes them; none for a single staff.
    struct Piano
    {
        EtenduePortee sol;
        EtenduePortee fa;
    };
    std::optional<Piano> piano;
};

// The geometry that fits the display of `p` (clef, range, note values, bars, names) into a control
// of `zone` pixels at `dpr` device pixels per pixel, with margins, never deformed. A control too
// small for a staff space of 2 device pixels gets that much and loses its edges.
GeometrieGravee
CalculerGravure(const Parametres &p, QSize zone, qreal dpr, const NotationGravee &n = {});
// The same at a given staff space, on a surface of the display's own size.
GeometrieGravee
GravureAInterligne(const Parametres &p, int interligne, qreal dpr, const NotationGravee &n = {});

// Where an accidental is engraved before its note: its ink's right edge this many staff spaces
// left of the head, clear of the note's own ledger lines.
constexpr double EcartAlteration = 0.4;

// The ink of a glyph of the font, in staff spaces from its origin, y down.
QRectF BoiteDuGlyphe(char16_t code);
// The code point engraved for an accidental (0 for none).
char16_t CodeDuSigne(Signe signe);
// Where the ink of each accidental and of each sign of the key signature lies on the surface, in
// device pixels, in the order drawn; for tests and for checking collisions.
struct PlaceDesSignes
{
    std::vector<QRect> armure;
    std::vector<std::pair<int, QRect>> alterations; // entry index, ink
    std::vector<QRect> autres; // every other ink of the notes: heads, stems, flags, ledger lines
};

// The distance between slots for the display `contenu`: the proportion's, unless its bars are
// fuller than the staff space was chosen for (random values rarely fill a bar with sixteenths);
// then as much less as keeps the last bar line inside the control.
double DistanceDeLAffichage(const GeometrieGravee &g, const ContenuAffichage &contenu);

// What the learner's answers put on a display: the tint of each entry (none: black) and the
// answers written above notes.
struct ReponseEcrite
{
    int indice = 0;
    QString texte;
    Marque couleur = Marque::fausse;
    int rang = 0;
};

struct MarquesGravees
{
    std::array<std::optional<Marque>, ContenuAffichage::Capacite> teintes{};
    std::array<std::optional<QColor>, ContenuAffichage::Capacite> couleurs{}; // before the tints
    std::vector<ReponseEcrite> reponses;

    void Vider()
    {
        teintes.fill(std::nullopt);
        couleurs.fill(std::nullopt);
        reponses.clear();
    }
};

// Where a surface holds ink, in device pixels; unknown: anywhere.
struct EncresGravees
{
    bool connues = false;
    std::vector<QRect> rectangles;
    std::vector<QRect> lignes; // the staff's lines, drawn last, whole rows of black
    QRect cle;                 // the clef as it stands; empty: none

    void Oublier()
    {
        rectangles.clear();
        lignes.clear();
        cle = {};
    }
};

// Draws displays with Emmentaler's outlines. Each glyph is filled once per staff space, colour and
// vertical phase, then copied: a redraw fills no outline.
class Graveur
{
public:
    Graveur();

    bool estValide() const { return m_police.isValid(); }

    // Redraws `contenu` (its bars, notes and rests as composed) on `surface`, which must have the
    // geometry's size, and records where each entry landed, in pixels of the control. The
    // rectangles of the answers written are appended to `ecrites`, in pixels of the control. With
    // `encres` known, only the rectangles the last drawing inked are blanked first, and they are
    // replaced by what this one inks: a 4K surface blanked whole costs more than the drawing.
    void Graver(QImage &surface,
                const GeometrieGravee &g,
                ContenuAffichage &contenu,
                const MarquesGravees &marques,
                std::vector<QRect> *ecrites = nullptr,
                EncresGravees *encres = nullptr,
                PlaceDesSignes *signes = nullptr);

    // Outline of a glyph of the font, one staff space being `interligne` pixels; origin at the
    // glyph's origin.
    QPainterPath Contour(char16_t code, double interligne) const;

private:
    struct Empreinte
    {
        char16_t code = 0;
        int phase = 0; // quarters of a pixel below the glyph's origin row
        QRgb couleur = 0;
        QImage image;
        QPoint decalage; // of the image's corner from the origin's pixel
    };
    const Empreinte &EmpreinteDe(char16_t code, double y, QRgb couleur);
    void Poser(QPainter &p, char16_t code, double x, double y, const QColor &couleur, QRect *boite);
    // Where Poser() would ink, without inking.
    QRect Place(char16_t code, double x, double y, const QColor &couleur);
    const QImage &ImageDuNom(int numero, int alteration);
    const QImage &ImageDuNomSurBlanc(int numero, int alteration); // opaque: the name on white
    const QImage &ImageDuTexte(const QString &texte, QRgb couleur);

    struct Texte
    {
        QString texte;
        QRgb couleur = 0;
        QImage image;
    };

    QRawFont m_police;
    int m_interligne = 0; // of the prints kept
    std::vector<Empreinte> m_empreintes;
    // Each name, natural, sharp and flat.
    std::array<QImage, 21> m_noms;
    std::array<QImage, 21> m_nomsSurBlanc;
    std::vector<Texte> m_textes; // the answers written, each once per colour
};

// Emmentaler's code points for what a display draws.
namespace Emmentaler {
constexpr char16_t TeteRonde = 0xE0E8;
constexpr char16_t TeteBlanche = 0xE0E9;
constexpr char16_t TeteNoire = 0xE0EA;
constexpr char16_t CrochetHaut = 0xE0D2;
constexpr char16_t CrochetBas = 0xE0DA;
constexpr char16_t DblCrochetHaut = 0xE0D3;
constexpr char16_t DblCrochetBas = 0xE0DB;
constexpr char16_t Pause = 0xE000;
constexpr char16_t DemiPause = 0xE001;
constexpr char16_t Soupir = 0xE008;
constexpr char16_t DemiSoupir = 0xE00B;
constexpr char16_t QuartSoupir = 0xE00C;
constexpr char16_t CleSol = 0xE085;
constexpr char16_t CleFa = 0xE083;
constexpr char16_t CleUt = 0xE07F;
constexpr char16_t Huit = 0x0038;
constexpr char16_t Diese = 0xE013;
constexpr char16_t Becarre = 0xE01D;
constexpr char16_t Bemol = 0xE021;
} // namespace Emmentaler
