#include "engine/gravure.h"

#include "engine/tonalite.h"
#include "settings/nomsnotes.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Emmentaler draws a staff space as 250 units of its 1000 to the em.
constexpr double UnitesParInterligne = 250;

// The proportions of the largest zoom level (staff space 16): slots 35 apart, the staff 45 from
// the edge (here less: the window is the frame), the clef's room, the names 30 below the bottom
// line, 16-pixel names.
constexpr double Distance = 35.0 / 16;
constexpr double Marge = 1.0;         // the control's own edges make the rest of the margin
constexpr double PlaceDeLaCle = 2.75; // the widest clef, 2.69 spaces, and a little air
constexpr double NomsSousLaPortee = 30.0 / 16;
constexpr double CorpsDesNoms = 1.0;
constexpr double CorpsDesReponses = 0.75;
constexpr double HauteurDesNoms = 1.25;
constexpr double RetraitSilence = 5.0 / 16;
// Above the highest ink, room for the answer written over a note; below the names, a margin.
constexpr double MargeHaute = 0.75;
constexpr double MargeBasse = 0.5;
constexpr int EntreesPrevuesAuHasard = 8;
// Between two signs of the key signature, and between an accidental and the previous note's ink.
constexpr double AirArmure = 0.15;
constexpr double AirAlteration = 0.25;
// From the clef's room to the key signature: the widest clef nearly fills its room.
constexpr double AvantArmure = 0.5;
// The grand staff: the brace's room left of the staves; between the upper staff's bottom line
// and the lower's top line at least this much, and this much air between their inks.
constexpr double PlaceDeLAccolade = 2.25;
constexpr double EntreLesPortees = 3.5;
constexpr double AirEntreLesPortees = 0.5;
// The octave treble clef's figure, smaller than a time signature's.
constexpr double CorpsDuHuit = 0.6;

// Engraving practice, in staff spaces.
constexpr double Ligne = 0.13;
constexpr double Hampe = 0.12;
constexpr double Trait = 0.16;
constexpr double Barre = 0.16;
constexpr double LongueurHampe = 3.5;
constexpr double LongueurHampeDblCroche = 4.0;
constexpr double LgPetitTrait = 1.8; // a black head and a quarter of a space each side

// Emmentaler's boxes, in staff spaces (y up from the glyph's origin).
constexpr double DemiHauteurTete = 136 / UnitesParInterligne;
constexpr double LargeurNoire = 326 / UnitesParInterligne;
constexpr double LargeurBlanche = 344 / UnitesParInterligne;
constexpr double LargeurRonde = 491 / UnitesParInterligne;
constexpr double CleSolHaut = 1194.8 / UnitesParInterligne; // above the second line
constexpr double CleSolBas = 635 / UnitesParInterligne;
constexpr double CleFaHaut = 263 / UnitesParInterligne; // around the fourth line
constexpr double CleFaBas = 513 / UnitesParInterligne;
constexpr double SoupirHaut = 396 / UnitesParInterligne; // around the middle line
constexpr double QuartSoupirBas = 510 / UnitesParInterligne;

struct Encre
{
    double haut = 4;
    double bas = 0;
    void Etendre(double h, double b)
    {
        haut = std::max(haut, h);
        bas = std::min(bas, b);
    }
};

int Arrondi(double v)
{
    return int(std::lround(v));
}

int Epaisseur(double facteur, int interligne)
{
    return std::max(1, Arrondi(facteur * interligne));
}

double LongueurDeHampe(TypeDeNote type)
{
    return type == TypeDeNote::doublecroche ? LongueurHampeDblCroche : LongueurHampe;
}

double LargeurDeTete(TypeDeNote type)
{
    switch (type) {
    case TypeDeNote::ronde:
        return LargeurRonde;
    case TypeDeNote::blanche:
        return LargeurBlanche;
    default:
        return LargeurNoire;
    }
}

// Above the middle line the stem goes down; on it or below it, up.
bool HampeEnHaut(int pas)
{
    return pas <= 4;
}

// The ink of a note `pas` steps above the bottom line, in staff spaces from that line, y up.
void EncrerNote(Encre &e, int pas, TypeDeNote type)
{
    const double centre = pas / 2.0;
    double haut = centre + DemiHauteurTete;
    double bas = centre - DemiHauteurTete;
    if (type != TypeDeNote::ronde) {
        if (HampeEnHaut(pas))
            haut = centre + LongueurDeHampe(type);
        else
            bas = centre - LongueurDeHampe(type);
    }
    e.Etendre(haut, bas);
}

QRect EnPixelsDuControle(const QRectF &r, qreal dpr)
{
    return QRectF(r.topLeft() / dpr, r.size() / dpr).toAlignedRect();
}

const QRawFont &PoliceEmmentaler()
{
    // Read once; the program carries the font.
    static const QRawFont police = [] {
        QFile fichier(QStringLiteral(":/polices/emmentaler"));
        if (!fichier.open(QIODevice::ReadOnly))
            return QRawFont();
        return QRawFont(fichier.readAll(), 1000, QFont::PreferNoHinting);
    }();
    return police;
}

QFont PoliceEnPixels(int taille)
{
    QFont police(QStringLiteral("Times New Roman"));
    police.setPixelSize(std::max(taille, 1));
    return police;
}

} // namespace

double GeometrieGravee::CentreDeLigne(int k) const
{
    return RangeeDeLigne(k) + EpaisseurLigne / 2.0;
}

double GeometrieGravee::CentreDeNote(int numero) const
{
    return CentreDeLigne(0) - (numero - NumeroLigneDuBas) * Interligne / 2.0;
}

double GeometrieGravee::CentreDeNote(int numero, std::optional<TypeDeCle> portee) const
{
    if (!SurLaPorteeFa(portee))
        return CentreDeNote(numero);
    return CentreDeLigne(0) + EcartPortees - (numero - LigneDuBasFa) * Interligne / 2.0;
}

namespace {

// What the settings need, in staff spaces: the widest display and the tallest ink.
struct Encombrement
{
    double haut = 4;     // highest ink above the bottom line
    double nomsSous = 0; // top of the names below it
    double largeurArmure = 0;
    double pasArmure = 0;
    double supplement = 0;
    double ecartPortees = 0; // grand staff: from the upper staff's bottom line to the lower's
};

TypeDeCle CleGravee(TypeDeCle cle)
{
    switch (cle) {
    case TypeDeCle::sol:
    case TypeDeCle::fa:
    case TypeDeCle::ut3:
    case TypeDeCle::ut4:
    case TypeDeCle::sol8:
        return cle;
    }
    return TypeDeCle::sol;
}

// The line the clef's glyph is set on, and its glyph.
int LigneDeLaCle(TypeDeCle cle)
{
    switch (cle) {
    case TypeDeCle::fa:
    case TypeDeCle::ut4:
        return 3;
    case TypeDeCle::ut3:
        return 2;
    default:
        return 1;
    }
}

char16_t CodeDeLaCle(TypeDeCle cle)
{
    switch (cle) {
    case TypeDeCle::fa:
        return Emmentaler::CleFa;
    case TypeDeCle::ut3:
    case TypeDeCle::ut4:
        return Emmentaler::CleUt;
    default:
        return Emmentaler::CleSol;
    }
}

// The octave treble clef's 8, centred under the clef: its ink in staff spaces, y down from the
// clef's origin, and its own origin's offset.
QPointF OrigineDuHuit()
{
    const QRectF cle = BoiteDuGlyphe(Emmentaler::CleSol);
    const QRectF huit = BoiteDuGlyphe(Emmentaler::Huit);
    const double largeur = huit.width() * CorpsDuHuit;
    return {cle.center().x() - largeur / 2 - huit.left() * CorpsDuHuit,
            cle.bottom() + 0.1 - huit.top() * CorpsDuHuit};
}

// The brace of the grand staff, left of the system line: from the upper staff's top line to the
// lower's bottom line, its point at the middle, thickest halfway along each half.
QPainterPath AccoladeGravee(const GeometrieGravee &g)
{
    const double e = g.Interligne;
    const double haut = g.RangeeDeLigne(4);
    const double bas = g.RangeeDeLigne(0) + g.EpaisseurLigne + g.EcartPortees;
    const double milieu = (haut + bas) / 2;
    // As wide as the system is tall, within the room kept for it.
    const double largeur = std::clamp(0.1 * (bas - haut), 1.0 * e, (PlaceDeLAccolade - 0.25) * e);
    const double droite = g.OrigineGauche - 0.25 * e;
    const double gauche = droite - largeur;
    const double courbe = droite - 0.5 * largeur;
    const double demi = milieu - haut;
    const double epaisseur = std::max(0.32 * largeur, 1.5);
    QPainterPath chemin;
    for (const double sens : {1.0, -1.0}) {
        const double bout = sens > 0 ? haut : bas;
        const QPointF c1(courbe - 0.2 * largeur, bout + sens * 0.3 * demi);
        const QPointF c2(courbe + 0.3 * largeur, milieu - sens * 0.3 * demi);
        const QPointF t(epaisseur, 0);
        chemin.moveTo(droite, bout);
        chemin.cubicTo(c1 - t, c2 - t, QPointF(gauche, milieu));
        chemin.cubicTo(c2 + t, c1 + t, QPointF(droite, bout));
        chemin.closeSubpath();
    }
    chemin.setFillRule(Qt::WindingFill);
    return chemin;
}

const std::array<Signe, 3> &LesSignes()
{
    static constexpr std::array<Signe, 3> signes{Signe::diese, Signe::bemol, Signe::becarre};
    return signes;
}

// The ink of one staff in clef `cle` drawing the notes `basse` to `haute`, in staff spaces from its
// bottom line, y up: its clef, its key signature, its notes with every value they may take, its
// rests and its accidentals.
Encre EncreDeLaPortee(const Parametres &p,
                      const NotationGravee &n,
                      TypeDeCle cle,
                      int basse,
                      int haute,
                      int nbSignes,
                      const QRectF &signes)
{
    Encre encre;
    if (nbSignes > 0) {
        for (const int sens : {1, -1}) {
            const QRectF boite = BoiteDuGlyphe(sens > 0 ? Emmentaler::Diese : Emmentaler::Bemol);
            const std::array<int, 7> pas = PasDeLArmure(cle, sens * 7);
            for (int k = 0; k < nbSignes; ++k)
                encre.Etendre(pas[size_t(k)] / 2.0 - boite.top(),
                              pas[size_t(k)] / 2.0 - boite.bottom());
        }
    }
    switch (cle) {
    case TypeDeCle::fa:
        encre.Etendre(3 + CleFaHaut, 3 - CleFaBas);
        break;
    case TypeDeCle::ut3:
    case TypeDeCle::ut4: {
        const QRectF ut = BoiteDuGlyphe(Emmentaler::CleUt);
        const int ligne = LigneDeLaCle(cle);
        encre.Etendre(ligne - ut.top(), ligne - ut.bottom());
        break;
    }
    case TypeDeCle::sol8: {
        const QRectF huit = BoiteDuGlyphe(Emmentaler::Huit);
        encre.Etendre(1 + CleSolHaut, 1 - OrigineDuHuit().y() - huit.bottom() * CorpsDuHuit);
        break;
    }
    default:
        encre.Etendre(1 + CleSolHaut, 1 - CleSolBas);
        break;
    }
    const int ligneDuBas = NumeroLigneDuBasDe(cle);
    const int bas = std::min(basse, haute) - ligneDuBas;
    const int haut = std::max(basse, haute) - ligneDuBas;
    const bool toutes = p.MonTypeDeNotes == TypeDeNote::toutes;
    for (int pas = bas; pas <= haut; ++pas) {
        if (toutes) {
            for (TypeDeNote t : {TypeDeNote::doublecroche, TypeDeNote::ronde})
                EncrerNote(encre, pas, t);
        } else {
            EncrerNote(encre, pas, p.MonTypeDeNotes);
        }
    }
    if (toutes && p.AffSilences)
        encre.Etendre(2 + SoupirHaut, 2 - QuartSoupirBas);
    if (n.alterations && bas <= haut)
        encre.Etendre(haut / 2.0 - signes.top(), bas / 2.0 - signes.bottom());
    return encre;
}

Encombrement Mesurer(const Parametres &p, GeometrieGravee &g, const NotationGravee &n)
{
    g.piano = n.piano.has_value();
    g.cle = g.piano ? TypeDeCle::sol : CleGravee(p.MonTypeDeCle);
    g.NumeroLigneDuBas = NumeroLigneDuBasDe(g.cle);
    g.noms = p.AffNomNotes;
    g.armure = std::clamp(n.armure, -7, 7);

    // The widest display: every bar as full as the settings allow; with random values, as full
    // as eighth notes make it, a fuller display drawing its slots closer.
    const int mesures = std::clamp<int>(p.NbMesuresParAff, 1, 4);
    const int entrees = p.MonTypeDeNotes == TypeDeNote::toutes
                                ? EntreesPrevuesAuHasard
                                : std::clamp<int>(p.NbNotesParmesure, 1, 16);
    g.largeurNaturelle = 2 * Marge + PlaceDeLaCle + mesures * (entrees + 1) * Distance;
    if (g.piano)
        g.largeurNaturelle += PlaceDeLAccolade;

    Encombrement m;
    // The key signature: room for the most signs it may show, each sign's ink from the next by
    // a little air, in its clef's staircase.
    const int nbSignes = std::max(std::abs(g.armure), std::clamp(n.signesPrevus, 0, 7));
    if (nbSignes > 0) {
        const QRectF diese = BoiteDuGlyphe(Emmentaler::Diese);
        const QRectF bemol = BoiteDuGlyphe(Emmentaler::Bemol);
        m.pasArmure = std::max(diese.width(), bemol.width()) + AirArmure;
        m.largeurArmure = AvantArmure + nbSignes * m.pasArmure + AirArmure;
    }
    // Accidentals: an entry that carries one stands its natural distance from the previous and
    // enough more that the sign clears the previous note's flag by a little air.
    QRectF signes;
    if (n.alterations) {
        double largeur = 0;
        for (const Signe signe : LesSignes()) {
            const QRectF b = BoiteDuGlyphe(CodeDuSigne(signe));
            largeur = std::max(largeur, b.width());
            signes |= b;
        }
        const double crochet = std::max(BoiteDuGlyphe(Emmentaler::CrochetHaut).right(),
                                        BoiteDuGlyphe(Emmentaler::DblCrochetHaut).right());
        const double droitePrecedente = std::max(LargeurNoire / 2 + crochet, LgPetitTrait / 2);
        m.supplement = std::max(0.0,
                                droitePrecedente + AirAlteration + LargeurRonde / 2
                                        + EcartAlteration + largeur - Distance);
        // Room for a sign before every other entry: a fuller display draws the others closer.
        g.largeurNaturelle += mesures * ((entrees + 1) / 2) * m.supplement;
    }
    g.largeurNaturelle += m.largeurArmure;

    // The tallest: every pitch of the range with every value it may take. On the grand staff
    // the lower staff stands as far below as keeps its ink clear of the upper's, and never
    // closer than engravers set the two.
    Encre encre;
    if (g.piano) {
        const Encre sol = EncreDeLaPortee(
                p, n, TypeDeCle::sol, n.piano->sol.basse, n.piano->sol.haute, nbSignes, signes);
        const Encre fa = EncreDeLaPortee(
                p, n, TypeDeCle::fa, n.piano->fa.basse, n.piano->fa.haute, nbSignes, signes);
        m.ecartPortees = std::max(4 + EntreLesPortees, fa.haut - sol.bas + AirEntreLesPortees);
        encre = sol;
        encre.bas = fa.bas - m.ecartPortees;
    } else {
        encre = EncreDeLaPortee(p, n, g.cle, p.NoteBasse, p.NoteHaute, nbSignes, signes);
    }
    m.haut = encre.haut;
    m.nomsSous = std::max(NomsSousLaPortee + m.ecartPortees, -encre.bas + 0.4);
    const double dessous = g.noms ? m.nomsSous + HauteurDesNoms : -encre.bas;
    g.hauteurNaturelle = MargeHaute + encre.haut + dessous + MargeBasse;
    return m;
}

// Every length from the staff space `e`, the display centred in the surface.
void Disposer(GeometrieGravee &g, const Encombrement &m, int e)
{
    g.Interligne = e;
    g.EpaisseurLigne = Epaisseur(Ligne, e);
    g.EpaisseurHampe = Epaisseur(Hampe, e);
    g.EpaisseurTrait = Epaisseur(Trait, e);
    g.EpaisseurBarre = Epaisseur(Barre, e);
    const double gauche = (g.surface.width() - g.largeurNaturelle * e) / 2;
    const double dessus = (g.surface.height() - g.hauteurNaturelle * e) / 2;
    g.OrigineGauche = Arrondi(gauche + (Marge + (g.piano ? PlaceDeLAccolade : 0)) * e);
    g.EcartPortees = Arrondi(m.ecartPortees * e);
    g.LargeurCle = Arrondi(PlaceDeLaCle * e);
    g.LargeurArmure = Arrondi(m.largeurArmure * e);
    g.PasArmure = Arrondi(m.pasArmure * e);
    g.Distance = Distance * e;
    g.DistanceNaturelle = g.Distance;
    g.SupplementAlteration = m.supplement * e;
    g.LgPetitTrait = Arrondi(LgPetitTrait * e);
    g.LigneDuBas = Arrondi(dessus + (MargeHaute + m.haut) * e - g.EpaisseurLigne / 2.0);
    g.PosiNomNoteY = Arrondi(g.CentreDeLigne(0) + m.nomsSous * e);
    g.TailleNoms = std::max(6, Arrondi(CorpsDesNoms * e));
    g.TailleReponses = std::max(6, Arrondi(CorpsDesReponses * e));
}

} // namespace

GeometrieGravee CalculerGravure(const Parametres &p, QSize zone, qreal dpr, const NotationGravee &n)
{
    GeometrieGravee g;
    g.dpr = dpr > 0 ? dpr : 1;
    g.surface = QSize(std::max(Arrondi(zone.width() * g.dpr), 1),
                      std::max(Arrondi(zone.height() * g.dpr), 1));
    const Encombrement m = Mesurer(p, g, n);
    const double s = std::min(g.surface.width() / g.largeurNaturelle,
                              g.surface.height() / g.hauteurNaturelle);
    Disposer(g, m, std::max(2, int(std::floor(s))));
    return g;
}

GeometrieGravee
GravureAInterligne(const Parametres &p, int interligne, qreal dpr, const NotationGravee &n)
{
    GeometrieGravee g;
    g.dpr = dpr > 0 ? dpr : 1;
    const Encombrement m = Mesurer(p, g, n);
    const int e = std::max(interligne, 2);
    g.surface
            = QSize(int(std::ceil(g.largeurNaturelle * e)), int(std::ceil(g.hauteurNaturelle * e)));
    Disposer(g, m, e);
    return g;
}

double DistanceDeLAffichage(const GeometrieGravee &g, const ContenuAffichage &contenu)
{
    const double naturelle = Distance * g.Interligne;
    const int fentes = contenu.nb + contenu.nbMesures;
    const double place = g.surface.width() - Marge * g.Interligne - g.DebutDesMesures();
    int signees = 0;
    for (int i = 0; i < contenu.nb; ++i)
        signees += contenu.entrees[size_t(i)].signe != Signe::aucun ? 1 : 0;
    if (signees == 0 || g.DistanceNaturelle <= 0)
        return fentes > 0 ? std::min(naturelle, std::max(place, 1.0) / fentes) : naturelle;
    // The accidentals' room shrinks with the slots.
    const double parDistance = fentes + signees * g.SupplementAlteration / g.DistanceNaturelle;
    return std::min(naturelle, std::max(place, 1.0) / parDistance);
}

QRectF BoiteDuGlyphe(char16_t code)
{
    // A few glyphs, asked for at every geometry: each measured once.
    static std::vector<std::pair<char16_t, QRectF>> connues;
    for (const auto &[c, boite] : connues) {
        if (c == code)
            return boite;
    }
    const QRawFont &police = PoliceEmmentaler();
    QRectF boite;
    const QList<quint32> indices = police.glyphIndexesForString(QString(QChar(code)));
    if (!indices.isEmpty() && indices.first() != 0) {
        const QRectF r = police.pathForGlyph(indices.first()).boundingRect();
        boite = QRectF(r.topLeft() / UnitesParInterligne, r.size() / UnitesParInterligne);
    }
    connues.emplace_back(code, boite);
    return boite;
}

char16_t CodeDuSigne(Signe signe)
{
    switch (signe) {
    case Signe::aucun:
        break;
    case Signe::diese:
        return Emmentaler::Diese;
    case Signe::bemol:
        return Emmentaler::Bemol;
    case Signe::becarre:
        return Emmentaler::Becarre;
    }
    return 0;
}

Graveur::Graveur()
    : m_police(PoliceEmmentaler())
{}

QPainterPath Graveur::Contour(char16_t code, double interligne) const
{
    const QList<quint32> indices = m_police.glyphIndexesForString(QString(QChar(code)));
    if (indices.isEmpty() || indices.first() == 0)
        return {};
    const double k = interligne / UnitesParInterligne;
    return QTransform::fromScale(k, k).map(m_police.pathForGlyph(indices.first()));
}

const Graveur::Empreinte &Graveur::EmpreinteDe(char16_t code, double y, QRgb couleur)
{
    const double quarts = std::round(y * 4);
    const int phase = int(quarts - 4 * std::floor(quarts / 4));
    for (const Empreinte &e : m_empreintes) {
        if (e.code == code && e.phase == phase && e.couleur == couleur)
            return e;
    }
    Empreinte e;
    e.code = code;
    e.phase = phase;
    e.couleur = couleur;
    const QPainterPath contour = Contour(code, m_interligne).translated(0, phase / 4.0);
    const QRect boite = contour.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    e.decalage = boite.topLeft();
    e.image = QImage(boite.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    e.image.fill(Qt::transparent);
    {
        QPainter p(&e.image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgb(couleur));
        p.drawPath(contour.translated(-boite.topLeft()));
    }
    m_empreintes.push_back(std::move(e));
    return m_empreintes.back();
}

QRect Graveur::Place(char16_t code, double x, double y, const QColor &couleur)
{
    const double quarts = std::round(y * 4);
    const int rangee = int(std::floor(quarts / 4));
    const Empreinte &e = EmpreinteDe(code, y, couleur.rgb());
    return QRect(QPoint(Arrondi(x) + e.decalage.x(), rangee + e.decalage.y()), e.image.size());
}

void Graveur::Poser(
        QPainter &p, char16_t code, double x, double y, const QColor &couleur, QRect *boite)
{
    const QRect place = Place(code, x, y, couleur);
    p.drawImage(place.topLeft(), EmpreinteDe(code, y, couleur.rgb()).image);
    if (boite)
        *boite |= place;
}

namespace {

size_t IndiceDuNom(int numero, int alteration)
{
    return size_t((numero % 7) * 3 + std::clamp(alteration, -1, 1) + 1);
}

} // namespace

const QImage &Graveur::ImageDuNomSurBlanc(int numero, int alteration)
{
    QImage &image = m_nomsSurBlanc[IndiceDuNom(numero, alteration)];
    if (image.isNull()) {
        const QImage &nom = ImageDuNom(numero, alteration);
        image = QImage(nom.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.drawImage(0, 0, nom);
    }
    return image;
}

const QImage &Graveur::ImageDuNom(int numero, int alteration)
{
    QImage &image = m_noms[IndiceDuNom(numero, alteration)];
    if (image.isNull()) {
        const QString nom = NomAltere(NumeroNote(numero), alteration);
        const QFont police = PoliceEnPixels(Arrondi(CorpsDesNoms * m_interligne));
        const QFontMetrics mesures(police);
        image = QImage(mesures.horizontalAdvance(nom) + 2,
                       mesures.height(),
                       QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setFont(police);
        p.setPen(Qt::black);
        p.drawText(1, mesures.ascent(), nom);
    }
    return image;
}

const QImage &Graveur::ImageDuTexte(const QString &texte, QRgb couleur)
{
    for (const Texte &t : m_textes) {
        if (t.couleur == couleur && t.texte == texte)
            return t.image;
    }
    // The answers are a few names in a few colours; a list that grows past them starts again.
    if (m_textes.size() >= 64)
        m_textes.clear();
    const QFont police = PoliceEnPixels(Arrondi(CorpsDesReponses * m_interligne));
    const QFontMetrics mesures(police);
    QImage image(mesures.horizontalAdvance(texte) + 2,
                 mesures.height(),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setFont(police);
        p.setPen(QColor::fromRgb(couleur));
        p.drawText(1, mesures.ascent(), texte);
    }
    m_textes.push_back({texte, couleur, std::move(image)});
    return m_textes.back().image;
}

void Graveur::Graver(QImage &surface,
                     const GeometrieGravee &g,
                     ContenuAffichage &contenu,
                     const MarquesGravees &marques,
                     std::vector<QRect> *ecrites,
                     EncresGravees *encres,
                     PlaceDesSignes *signes)
{
    if (g.estVide() || surface.isNull())
        return;
    if (m_interligne != g.Interligne) {
        m_interligne = g.Interligne;
        m_empreintes.clear();
        m_noms.fill(QImage());
        m_nomsSurBlanc.fill(QImage());
        m_textes.clear();
    }
    // Painted in device pixels; the control learns the ratio afterwards.
    surface.setDevicePixelRatio(1);
    const double e = g.Interligne;
    std::vector<QRect> encrees; // what this drawing inks, but for the clef and the lines
    std::vector<QRect> lignes;
    const auto noter = [&encrees](const QRect &r) {
        encrees.push_back(r);
    };
    struct Nom
    {
        int numero;
        int alteration;
        QPoint coin;
    };
    std::array<Nom, ContenuAffichage::Capacite> noms{};
    int nbNoms = 0;
    const char16_t codeCle = CodeDeLaCle(g.cle);
    const double yCle = g.CentreDeLigne(LigneDeLaCle(g.cle));
    QRect placeCle = Place(codeCle, g.OrigineGauche, yCle, Qt::black);
    // The grand staff's lower clef, and its brace and system line at the left.
    const double yCleFa = g.CentreDeLigne(LigneDeLaCle(TypeDeCle::fa)) + g.EcartPortees;
    QPainterPath accolade;
    if (g.piano) {
        placeCle |= Place(Emmentaler::CleFa, g.OrigineGauche, yCleFa, Qt::black);
        accolade = AccoladeGravee(g);
        placeCle |= accolade.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    QPainterPath huit;
    if (g.cle == TypeDeCle::sol8) {
        const QPointF o = OrigineDuHuit() * e + QPointF(g.OrigineGauche, yCle);
        huit = Contour(Emmentaler::Huit, e * CorpsDuHuit).translated(o);
        placeCle |= huit.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    if (signes)
        *signes = {};
    // The clef moves only with the geometry: where nothing but the lines, which are drawn over
    // it, inked on it since, it is neither blanked nor drawn again (a tenth of a 4K redraw).
    bool garderCle = encres && encres->connues && encres->cle == placeCle;
    if (garderCle) {
        garderCle = std::none_of(encres->rectangles.begin(),
                                 encres->rectangles.end(),
                                 [&](const QRect &r) { return r.intersects(placeCle); });
    }
    {
        QPainter p(&surface);
        if (encres && encres->connues) {
            for (const QRect &r : encres->rectangles)
                p.fillRect(r, Qt::white);
            for (const QRect &r : encres->lignes)
                p.fillRect(r, Qt::white);
            if (!garderCle && !encres->cle.isEmpty())
                p.fillRect(encres->cle, Qt::white);
        } else {
            surface.fill(Qt::white);
        }
        if (encres) {
            encres->Oublier();
            encres->connues = true;
        }
        const int haut = g.RangeeDeLigne(4);
        const int bas = g.RangeeDeLigne(0) + g.EpaisseurLigne + (g.piano ? g.EcartPortees : 0);
        double depart = g.DebutDesMesures();
        double finDesMesures = depart;
        int indice = 0;
        struct Tete
        {
            char16_t code;
            int x;
            double y;
            QColor couleur;
        };
        std::array<Tete, ContenuAffichage::Capacite> tetes{};
        int nbTetes = 0;
        for (int mesure = 1; mesure <= contenu.nbMesures; ++mesure) {
            int nb = 0;
            for (int i = indice; i < contenu.nb && contenu.entrees[size_t(i)].mesure == mesure; ++i)
                ++nb;
            double supplement = 0; // what the accidentals of the bar add so far
            for (int i = 0; i < nb; ++i, ++indice) {
                EntreeAffichee &entree = contenu.entrees[size_t(indice)];
                supplement += g.Avance(entree.signe) - g.Distance;
                const double x = g.XDeLEntree(depart, i) + supplement;
                const auto &teinte = marques.teintes[size_t(indice)];
                const auto &propre = marques.couleurs[size_t(indice)];
                const QColor couleur = propre   ? *propre
                                       : teinte ? CouleurDeMarque(*teinte)
                                                : QColor(Qt::black);
                QRect boite;
                entree.tete = {};
                // The lower staff of the grand staff: its rows, and its clef's numbering.
                const int dy = g.SurLaPorteeFa(entree.cle) ? g.EcartPortees : 0;
                const int ligneDuBas = dy != 0 ? int(LigneDuBasFa) : g.NumeroLigneDuBas;
                if (!EstUneNote(entree.type) || entree.type == TypeDeNote::toutes) {
                    char16_t code = Emmentaler::Soupir;
                    switch (entree.type) {
                    case TypeDeNote::silpause:
                        code = Emmentaler::Pause;
                        break;
                    case TypeDeNote::sildemipause:
                        code = Emmentaler::DemiPause;
                        break;
                    case TypeDeNote::sildemisoupir:
                        code = Emmentaler::DemiSoupir;
                        break;
                    case TypeDeNote::silquartsoupir:
                        code = Emmentaler::QuartSoupir;
                        break;
                    default:
                        break;
                    }
                    Poser(p,
                          code,
                          x - RetraitSilence * e,
                          g.CentreDeLigne(2) + dy,
                          couleur,
                          &boite);
                } else {
                    const int pas = entree.note - ligneDuBas;
                    const double cy = g.CentreDeNote(entree.note, entree.cle);
                    const double largeur = LargeurDeTete(entree.type) * e;
                    const int gaucheTete = Arrondi(x - largeur / 2);
                    const char16_t tete = entree.type == TypeDeNote::ronde ? Emmentaler::TeteRonde
                                          : entree.type == TypeDeNote::blanche
                                                  ? Emmentaler::TeteBlanche
                                                  : Emmentaler::TeteNoire;
                    Poser(p, tete, gaucheTete, cy, couleur, &boite);
                    if (const char16_t code = CodeDuSigne(entree.signe)) {
                        // Its ink's right edge a fixed distance left of the head.
                        const QRectF b = BoiteDuGlyphe(code);
                        const double droite = gaucheTete - EcartAlteration * e;
                        QRect signe;
                        Poser(p, code, droite - b.right() * e, cy, couleur, &signe);
                        boite |= signe;
                        if (signes)
                            signes->alterations.emplace_back(indice, signe);
                    }
                    if (g.TetesSurLesLignes && nbTetes < int(tetes.size()))
                        tetes[size_t(nbTetes++)] = {tete, gaucheTete, cy, couleur};
                    entree.tete = EnPixelsDuControle(QRectF(gaucheTete,
                                                            cy - DemiHauteurTete * e,
                                                            largeur,
                                                            2 * DemiHauteurTete * e),
                                                     g.dpr);
                    if (entree.type != TypeDeNote::ronde) {
                        const bool enHaut = HampeEnHaut(pas);
                        const int longueur = Arrondi(LongueurDeHampe(entree.type) * e);
                        const int centre = Arrondi(cy);
                        const int droite = Arrondi(gaucheTete + largeur);
                        const QRect hampe
                                = enHaut ? QRect(droite - g.EpaisseurHampe,
                                                 centre - longueur,
                                                 g.EpaisseurHampe,
                                                 longueur)
                                         : QRect(gaucheTete, centre, g.EpaisseurHampe, longueur);
                        p.fillRect(hampe, couleur);
                        boite |= hampe;
                        if (signes)
                            signes->autres.push_back(hampe);
                        const bool croche = entree.type == TypeDeNote::croche;
                        if (croche || entree.type == TypeDeNote::doublecroche) {
                            if (enHaut)
                                Poser(p,
                                      croche ? Emmentaler::CrochetHaut : Emmentaler::DblCrochetHaut,
                                      droite,
                                      hampe.top(),
                                      couleur,
                                      &boite);
                            else
                                Poser(p,
                                      croche ? Emmentaler::CrochetBas : Emmentaler::DblCrochetBas,
                                      hampe.right() + 1,
                                      hampe.bottom() + 1,
                                      couleur,
                                      &boite);
                        }
                    }
                    // Ledger lines, over the head, black whatever the mark.
                    const int gaucheTrait = Arrondi(x - g.LgPetitTrait / 2.0);
                    const auto trait = [&](int k) {
                        const QRect r(gaucheTrait,
                                      Arrondi(g.CentreDeLigne(k) + dy - g.EpaisseurTrait / 2.0),
                                      g.LgPetitTrait,
                                      g.EpaisseurTrait);
                        p.fillRect(r, Qt::black);
                        noter(r);
                        if (signes)
                            signes->autres.push_back(r);
                    };
                    for (int k = -1; k >= pas / 2 && pas < 0; --k)
                        trait(k);
                    for (int k = 5; k <= pas / 2 && pas > 8; ++k)
                        trait(k);
                    if (g.noms && nbNoms < int(noms.size()))
                        noms[size_t(nbNoms++)]
                                = {entree.note, entree.alteration, {gaucheTrait, g.PosiNomNoteY}};
                }
                entree.x = qint16(Arrondi(x / g.dpr));
                entree.glyphe = EnPixelsDuControle(boite, g.dpr);
                noter(boite);
            }
            depart += g.LargeurDeMesure(nb) + supplement;
            const int xBarre = Arrondi(depart - g.EpaisseurBarre / 2.0);
            // Bars change width from one display to the next: their lines are blanked too.
            const QRect barre(xBarre, haut, g.EpaisseurBarre, bas - haut);
            p.fillRect(barre, Qt::black);
            noter(barre);
            finDesMesures = xBarre + g.EpaisseurBarre;
        }

        if (!garderCle) {
            Poser(p, codeCle, g.OrigineGauche, yCle, Qt::black, nullptr);
            if (g.piano) {
                Poser(p, Emmentaler::CleFa, g.OrigineGauche, yCleFa, Qt::black, nullptr);
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.fillPath(accolade, Qt::black);
                p.restore();
            }
            if (!huit.isEmpty()) {
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.fillPath(huit, Qt::black);
                p.restore();
            }
        }
        // The key signature after the clef, in its staircase: inked again at every display.
        const int nbSignes = std::min(std::abs(g.armure), 7);
        if (nbSignes > 0) {
            const char16_t code = g.armure > 0 ? Emmentaler::Diese : Emmentaler::Bemol;
            const QRectF b = BoiteDuGlyphe(code);
            // On the grand staff, each staff in its own clef's staircase.
            for (int portee = 0; portee < (g.piano ? 2 : 1); ++portee) {
                const TypeDeCle cle = portee == 0 ? g.cle : TypeDeCle::fa;
                const std::optional<TypeDeCle> saCle = g.piano ? std::optional(cle) : std::nullopt;
                const std::array<int, 7> pas = PasDeLArmure(cle, g.armure);
                for (int k = 0; k < nbSignes; ++k) {
                    const double gauche
                            = g.OrigineGauche + g.LargeurCle + AvantArmure * e + k * g.PasArmure;
                    QRect place;
                    Poser(p,
                          code,
                          gauche - b.left() * e,
                          g.CentreDeNote(NumeroLigneDuBasDe(cle) + pas[size_t(k)], saCle),
                          Qt::black,
                          &place);
                    noter(place);
                    if (signes)
                        signes->armure.push_back(place);
                }
            }
        }
        if (encres)
            encres->cle = placeCle;

        for (int dy : {0, g.EcartPortees}) {
            if (dy != 0 && !g.piano)
                break;
            for (int k = 0; k <= 4; ++k) {
                const QRect ligne(g.OrigineGauche,
                                  g.RangeeDeLigne(k) + dy,
                                  Arrondi(finDesMesures) - g.OrigineGauche,
                                  g.EpaisseurLigne);
                p.fillRect(ligne, Qt::black);
                lignes.push_back(ligne);
            }
        }
        if (g.piano) {
            // The system's line joins the two staves at their left end.
            const QRect systeme(g.OrigineGauche, haut, g.EpaisseurBarre, bas - haut);
            p.fillRect(systeme, Qt::black);
            lignes.push_back(systeme);
        }
        for (int i = 0; i < nbTetes; ++i) {
            const Tete &t = tetes[size_t(i)];
            Poser(p, t.code, t.x, t.y, t.couleur, nullptr);
        }

        // The names lie under every other ink. One that touches none is copied with its white
        // around it, which is the blend's result there and four times cheaper at 4K.
        for (int i = 0; i < nbNoms; ++i) {
            const Nom &n = noms[size_t(i)];
            const QImage &nom = ImageDuNom(n.numero, n.alteration);
            const QRect zone(n.coin, nom.size());
            const auto touche = [&](const QRect &r) {
                return r.intersects(zone);
            };
            const bool seul = std::none_of(encrees.begin(), encrees.end(), touche)
                              && !placeCle.intersects(zone)
                              && std::none_of(lignes.begin(), lignes.end(), touche);
            p.drawImage(n.coin, seul ? ImageDuNomSurBlanc(n.numero, n.alteration) : nom);
            noter(zone);
        }

        // Answers above the staff over their note, and above the note when it stands higher.
        // Where the top of the surface stops them, a note's lines move down together and stay
        // one over the other.
        std::array<int, ContenuAffichage::Capacite> rangsAuDessus{};
        for (const ReponseEcrite &r : marques.reponses) {
            if (r.indice >= 0 && r.indice < contenu.nb)
                rangsAuDessus[size_t(r.indice)] = std::max(rangsAuDessus[size_t(r.indice)], r.rang);
        }
        for (const ReponseEcrite &r : marques.reponses) {
            if (r.indice < 0 || r.indice >= contenu.nb || r.texte.isEmpty())
                continue;
            const EntreeAffichee &entree = contenu.entrees[size_t(r.indice)];
            const int dessusNote = Arrondi(entree.glyphe.top() * g.dpr);
            const int hautDeSaPortee = haut + (g.SurLaPorteeFa(entree.cle) ? g.EcartPortees : 0);
            const int dessus = std::min(hautDeSaPortee,
                                        entree.glyphe.isEmpty() ? hautDeSaPortee : dessusNote);
            const QImage &texte = ImageDuTexte(r.texte, CouleurDeMarque(r.couleur).rgb());
            QRect zone(QPoint(Arrondi(entree.x * g.dpr) - texte.width() / 2,
                              dessus - Arrondi(0.2 * e) - (r.rang + 1) * texte.height()),
                       texte.size());
            zone.moveTop(std::max(zone.top(),
                                  (rangsAuDessus[size_t(r.indice)] - r.rang) * texte.height()));
            p.drawImage(zone.topLeft(), texte);
            noter(zone);
            if (ecrites)
                ecrites->push_back(EnPixelsDuControle(zone, g.dpr));
        }
    }
    if (encres) {
        encres->rectangles = std::move(encrees);
        encres->lignes = std::move(lignes);
    }
    surface.setDevicePixelRatio(g.dpr);
}
