#include "gravure.h"

#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Emmentaler's private-use code points, with LilyPond's glyph names.
constexpr char16_t TeteRonde = 0xE0E8;      // noteheads.s0
constexpr char16_t TeteBlanche = 0xE0E9;    // noteheads.s1
constexpr char16_t TeteNoire = 0xE0EA;      // noteheads.s2
constexpr char16_t CrochetHaut = 0xE0D2;    // flags.u3
constexpr char16_t CrochetBas = 0xE0DA;     // flags.d3
constexpr char16_t DblCrochetHaut = 0xE0D3; // flags.u4
constexpr char16_t DblCrochetBas = 0xE0DB;  // flags.d4
constexpr char16_t GlyphePause = 0xE000;    // rests.0
constexpr char16_t GlypheDemiPause = 0xE001;
constexpr char16_t GlypheSoupir = 0xE008;
constexpr char16_t GlypheDemiSoupir = 0xE00B;
constexpr char16_t GlypheQuartSoupir = 0xE00C;
constexpr char16_t GlypheCleSol = 0xE085; // clefs.G
constexpr char16_t GlypheCleFa = 0xE083;  // clefs.F

// LilyPond's stems are 1.3 staff-line thicknesses wide.
constexpr double RapportHampeLigne = 1.3;
// How far a clef may leave its line, in pixels, to be drawn larger in its small picture.
constexpr double JeuDeCle = 0.5;

struct LigneDeTable
{
    const char *modele;
    Sorte sorte;
    Hampe hampe;
    QSize tailles[3];
};

const LigneDeTable lignesDeTable[] = {
        {"NOIRE_%1H", Sorte::Noire, Hampe::Haut, {{12, 32}, {15, 48}, {20, 64}}},
        {"NOIRE_%1B", Sorte::Noire, Hampe::Bas, {{12, 56}, {17, 85}, {22, 113}}},
        {"BLANCHE_%1H", Sorte::Blanche, Hampe::Haut, {{13, 32}, {18, 48}, {23, 64}}},
        {"BLANCHE_%1B", Sorte::Blanche, Hampe::Bas, {{11, 56}, {17, 83}, {22, 112}}},
        {"CROCHE_%1H", Sorte::Croche, Hampe::Haut, {{18, 31}, {25, 47}, {32, 62}}},
        {"CROCHE_%1B", Sorte::Croche, Hampe::Bas, {{12, 53}, {16, 81}, {22, 117}}},
        {"DBLCROCHE_%1H", Sorte::DblCroche, Hampe::Haut, {{15, 30}, {23, 46}, {30, 63}}},
        {"DBLCROCHE_%1B", Sorte::DblCroche, Hampe::Bas, {{12, 57}, {18, 85}, {21, 116}}},
        {"RONDE_%1", Sorte::Ronde, Hampe::Aucune, {{13, 32}, {20, 48}, {26, 64}}},
        {"PAUSE_%1", Sorte::Pause, Hampe::Aucune, {{12, 15}, {18, 23}, {24, 30}}},
        {"DEMIPAUSE_%1", Sorte::DemiPause, Hampe::Aucune, {{12, 10}, {18, 15}, {24, 20}}},
        {"SOUPIR_%1", Sorte::Soupir, Hampe::Aucune, {{8, 20}, {12, 30}, {16, 40}}},
        {"DEMISOUPIR_%1", Sorte::DemiSoupir, Hampe::Aucune, {{7, 17}, {10, 25}, {14, 34}}},
        {"QUARTSOUPIR_%1", Sorte::QuartSoupir, Hampe::Aucune, {{10, 24}, {15, 37}, {20, 49}}},
        {"40PX-GCLEF_%1", Sorte::CleSol, Hampe::Aucune, {{20, 55}, {30, 83}, {40, 109}}},
        {"40PX-FCLEF_%1", Sorte::CleFa, Hampe::Aucune, {{20, 22}, {30, 33}, {40, 44}}},
};

bool aDesCrochets(Sorte s)
{
    return s == Sorte::Croche || s == Sorte::DblCroche;
}

bool aUneTeteNoire(Sorte s)
{
    return s == Sorte::Noire || aDesCrochets(s);
}

// Staff lines are one pixel rows: a head centres on the middle of its line's row, and is half a
// pixel less than a staff space high so that in a space it overlaps both lines alike.
double centreDeTete(double espacement)
{
    return 3.5 * espacement + 0.5;
}

double hauteurDeTete(double espacement)
{
    return espacement - 0.5;
}

QImage imageVide(QSize taille)
{
    QImage image(taille, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void encrer(QImage &image, const QPainterPath &chemin, const QTransform &transformation)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(transformation.map(chemin));
}

void encrer(QImage &image, const QRectF &rectangle)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rectangle, Qt::black);
}

// Straight (not premultiplied) RGBA, the form the program's pictures are stored in.
QImage terminer(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

const std::vector<Niveau> &niveaux()
{
    static const std::vector<Niveau> liste{
            {100, 8, -6, 42, 31, 11}, {150, 12, -9, 64, 46, 14}, {200, 16, -11, 86, 61, 16}};
    return liste;
}

std::vector<Glyphe> tableDesGlyphes()
{
    std::vector<Glyphe> table;
    for (const LigneDeTable &ligne : lignesDeTable) {
        for (size_t i = 0; i < niveaux().size(); ++i) {
            const Niveau &n = niveaux()[i];
            table.push_back({QString::fromLatin1(ligne.modele).arg(n.zoom),
                             ligne.sorte,
                             ligne.hampe,
                             ligne.tailles[i],
                             n});
        }
    }
    return table;
}

Graveur::Graveur(const QString &fichierPolice)
    : m_police(fichierPolice, 1000, QFont::PreferNoHinting)
{
    if (!m_police.isValid()) {
        m_erreur = QStringLiteral("Impossible de lire la police %1").arg(fichierPolice);
        return;
    }
    lireTablesLilypond();
}

void Graveur::lireTablesLilypond()
{
    // LilyPond keeps its staff metrics and the stem attachment points as Scheme lists in
    // private tables of the font; taking them from there keeps stems where LilyPond puts them.
    const QString lily = QString::fromLatin1(m_police.fontTable("LILY"));
    m_tableLilc = QString::fromLatin1(m_police.fontTable("LILC"));
    auto valeur = [&lily](const char *cle) {
        const QRegularExpression re(QStringLiteral("\\(%1 \\. ([-0-9.]+)\\)").arg(cle));
        const QRegularExpressionMatch m = re.match(lily);
        return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
    };
    const double taillePolice = valeur("design_size");
    const double interligne = valeur("staff_space");
    const double ligne = valeur("stafflinethickness");
    if (taillePolice <= 0 || interligne <= 0 || ligne <= 0 || m_tableLilc.isEmpty()) {
        m_erreur = QStringLiteral("La police n'est pas une police Emmentaler de LilyPond");
        return;
    }
    m_unitesParPoint = m_police.unitsPerEm() / taillePolice;
    m_unitesParInterligne = interligne * m_unitesParPoint;
    m_epaisseurLigne = ligne * m_unitesParPoint;
    for (const char *tete : {"noteheads.s0", "noteheads.s1", "noteheads.s2"}) {
        if (metrique(QLatin1String(tete)).boite.isEmpty())
            m_erreur = QStringLiteral("La police ne décrit pas la tête %1").arg(tete);
    }
}

Metrique Graveur::metrique(const QString &nomGlyphe) const
{
    static const QString nombre = QStringLiteral("([-0-9.]+)");
    // One entry: (NAME . ((bbox . (x0 y0 x1 y1)) (subfont . "…") (attachment . (x . y))
    // (attachment-down . (x . y)))), with line breaks between the parts.
    QString motif = QStringLiteral("\\(%1 \\.\\s*\\(\\(bbox \\. \\(%2 %2 %2 %2\\)\\)\\s*"
                                   "\\(subfont \\. \"[^\"]*\"\\)\\s*"
                                   "\\(attachment \\. \\(%2 \\. %2\\)\\)\\s*"
                                   "\\(attachment-down \\. \\(%2 \\. %2\\)\\)");
    motif = motif.arg(QRegularExpression::escape(nomGlyphe), nombre);
    const QRegularExpressionMatch m = QRegularExpression(motif).match(m_tableLilc);
    if (!m.hasMatch())
        return {};
    // The table is in points of the font's design size.
    auto v = [&](int i) {
        return m.captured(i).toDouble() * m_unitesParPoint;
    };
    return {QRectF(QPointF(v(1), v(2)), QPointF(v(3), v(4))),
            QPointF(v(5), v(6)),
            QPointF(v(7), v(8))};
}

QPainterPath Graveur::contour(char16_t codePoint) const
{
    const QList<quint32> indices = m_police.glyphIndexesForString(QString(QChar(codePoint)));
    if (indices.isEmpty() || indices.first() == 0)
        return {};
    return m_police.pathForGlyph(indices.first());
}

QImage Graveur::graver(const Glyphe &g) const
{
    switch (g.sorte) {
    case Sorte::Noire:
    case Sorte::Blanche:
    case Sorte::Croche:
    case Sorte::DblCroche:
        return graverNote(g);
    case Sorte::Ronde:
        return graverRonde(g);
    case Sorte::CleSol:
    case Sorte::CleFa:
        return graverCle(g);
    default:
        return graverSilence(g);
    }
}

// One horizontal centre for the black and half heads of a level, so that notes of every value
// stand at the same place; as near the note's x as the narrowest picture allows.
double Graveur::centreDesTetes(const Niveau &n) const
{
    double centre = -n.offsetGauche + 0.5;
    for (const Glyphe &g : tableDesGlyphes()) {
        if (g.niveau.zoom != n.zoom || g.hampe == Hampe::Aucune)
            continue;
        const QRectF tete = metrique(g.sorte == Sorte::Blanche ? QStringLiteral("noteheads.s1")
                                                               : QStringLiteral("noteheads.s2"))
                                    .boite;
        const double largeur = tete.width() * hauteurDeTete(n.espacement) / tete.height();
        centre = std::min(centre, g.taille.width() - largeur / 2);
    }
    return centre;
}

QImage Graveur::graverNote(const Glyphe &g) const
{
    const double e = g.niveau.espacement;
    const double s = e / m_unitesParInterligne;
    const double largeurImage = g.taille.width();
    const double hauteurImage = g.taille.height();
    const Metrique m = metrique(aUneTeteNoire(g.sorte) ? QStringLiteral("noteheads.s2")
                                                       : QStringLiteral("noteheads.s1"));
    const double st = hauteurDeTete(e) / m.boite.height();
    const double largeurTete = m.boite.width() * st;
    const double cy = centreDeTete(e) - (aDesCrochets(g.sorte) ? 2 : 0);
    const double cx = centreDesTetes(g.niveau);
    const double hampe
            = std::max(1.0, std::round(RapportHampeLigne * m_epaisseurLigne * s * 2) / 2);

    // The stem's outer edge is the head's edge: put it on a pixel boundary so the stem is crisp.
    double gauche = 0;
    if (g.hampe == Hampe::Haut)
        gauche = std::min(largeurImage, std::round(cx + largeurTete / 2)) - largeurTete;
    else
        gauche = std::max(0.0, std::round(cx - largeurTete / 2));
    const double droite = gauche + largeurTete;

    QImage image = imageVide(g.taille);
    const double centreBoite = (m.boite.top() + m.boite.bottom()) / 2;
    encrer(image,
           contour(aUneTeteNoire(g.sorte) ? TeteNoire : TeteBlanche),
           QTransform::fromTranslate(gauche - m.boite.left() * st, cy + centreBoite * st)
                   .scale(st, st));

    if (g.hampe == Hampe::Haut)
        encrer(image, QRectF(droite - hampe, 0, hampe, cy - m.attache.y() * st));
    else
        encrer(image,
               QRectF(QPointF(gauche, cy - m.attacheBas.y() * st),
                      QPointF(gauche + hampe, hauteurImage)));

    if (!aDesCrochets(g.sorte))
        return terminer(image);

    // The flag hangs from the stem's end, against the stem's right edge, as LilyPond sets it;
    // only its width yields when the picture is too narrow for it.
    const bool haut = g.hampe == Hampe::Haut;
    const bool double_ = g.sorte == Sorte::DblCroche;
    const QPainterPath crochet = contour(haut ? (double_ ? DblCrochetHaut : CrochetHaut)
                                              : (double_ ? DblCrochetBas : CrochetBas));
    const QRectF boite = crochet.boundingRect();
    const double ox = haut ? droite : gauche + hampe;
    const double oy = haut ? -boite.top() * s : hauteurImage - boite.bottom() * s;
    const double serrage = std::min(1.0, (largeurImage - ox) / (boite.right() * s));
    encrer(image, crochet, QTransform::fromTranslate(ox, oy).scale(s * serrage, s));
    return terminer(image);
}

QImage Graveur::graverRonde(const Glyphe &g) const
{
    const double e = g.niveau.espacement;
    const Metrique m = metrique(QStringLiteral("noteheads.s0"));
    const double st = hauteurDeTete(e) / m.boite.height();
    const double largeurImage = g.taille.width();
    const double serrage = std::min(1.0, largeurImage / (m.boite.width() * st));
    const double largeur = m.boite.width() * st * serrage;
    const double cx
            = std::clamp(-g.niveau.offsetGauche + 0.5, largeur / 2, largeurImage - largeur / 2);
    const double cy = centreDeTete(e);
    const double centreBoite = (m.boite.top() + m.boite.bottom()) / 2;

    QImage image = imageVide(g.taille);
    encrer(image,
           contour(TeteRonde),
           QTransform::fromTranslate(cx - largeur / 2 - m.boite.left() * st * serrage,
                                     cy + centreBoite * st)
                   .scale(st * serrage, st));
    return terminer(image);
}

QImage Graveur::graverSilence(const Glyphe &g) const
{
    const double e = g.niveau.espacement;
    const double s = e / m_unitesParInterligne;
    const double largeurImage = g.taille.width();
    const double hauteurImage = g.taille.height();
    // The picture's top edge lies 1.25 staff spaces above the middle line.
    const double ligneDuMilieu = 1.25 * e;

    char16_t code = GlyphePause;
    switch (g.sorte) {
    case Sorte::DemiPause:
        code = GlypheDemiPause;
        break;
    case Sorte::Soupir:
        code = GlypheSoupir;
        break;
    case Sorte::DemiSoupir:
        code = GlypheDemiSoupir;
        break;
    case Sorte::QuartSoupir:
        code = GlypheQuartSoupir;
        break;
    default:
        break;
    }
    const QPainterPath chemin = contour(code);
    const QRectF boite = chemin.boundingRect();

    double echelle = 1;
    double oy = 0;
    if (g.sorte == Sorte::Pause || g.sorte == Sorte::DemiPause) {
        // The whole rest hangs from the middle line's row, the half rest stands on the row just
        // above it: both begin on the edge of the line's pixel row.
        echelle = std::min(1.0, largeurImage / (boite.width() * s));
        oy = ligneDuMilieu;
    } else {
        echelle = std::min(
                {1.0, largeurImage / (boite.width() * s), hauteurImage / (boite.height() * s)});
        oy = std::clamp(ligneDuMilieu + 0.5,
                        -boite.top() * s * echelle,
                        hauteurImage - boite.bottom() * s * echelle);
    }
    const double largeur = boite.width() * s * echelle;
    const double ox = (largeurImage - largeur) / 2 - boite.left() * s * echelle;

    QImage image = imageVide(g.taille);
    encrer(image, chemin, QTransform::fromTranslate(ox, oy).scale(s * echelle, s * echelle));
    return terminer(image);
}

QImage Graveur::graverCle(const Glyphe &g) const
{
    const double e = g.niveau.espacement;
    const double s = e / m_unitesParInterligne;
    const double largeurImage = g.taille.width();
    const double hauteurImage = g.taille.height();
    const bool sol = g.sorte == Sorte::CleSol;
    // A clef's origin lies on its line: the second line for G, the fourth for F.
    const double ligne
            = sol ? g.niveau.ligneDuBasSol - e + 0.5 : g.niveau.ligneDuBasFa - 3 * e + 0.5;
    const QPainterPath chemin = contour(sol ? GlypheCleSol : GlypheCleFa);
    const QRectF boite = chemin.boundingRect();
    const double dessus = -boite.top() * s;
    const double dessous = boite.bottom() * s;

    // The pictures are a little short for the clefs: shrink them around their line, which may
    // move by half a pixel where that lets the clef stay larger.
    const double equilibre = hauteurImage * dessus / (dessus + dessous);
    const double oy = std::clamp(equilibre, ligne - JeuDeCle, ligne + JeuDeCle);
    const double echelle = std::min(
            {1.0, largeurImage / (boite.width() * s), oy / dessus, (hauteurImage - oy) / dessous});
    const double largeur = boite.width() * s * echelle;
    const double ox = (largeurImage - largeur) / 2 - boite.left() * s * echelle;

    QImage image = imageVide(g.taille);
    encrer(image, chemin, QTransform::fromTranslate(ox, oy).scale(s * echelle, s * echelle));
    return terminer(image);
}
