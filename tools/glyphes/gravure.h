#pragma once

#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QSize>
#include <QString>

#include <vector>

enum class Sorte {
    Noire,
    Blanche,
    Croche,
    DblCroche,
    Ronde,
    Pause,
    DemiPause,
    Soupir,
    DemiSoupir,
    QuartSoupir,
    CleSol,
    CleFa
};

enum class Hampe { Aucune, Haut, Bas };

// The pixel values of a zoom level that the pictures must agree with.
struct Niveau
{
    int zoom = 100;
    int espacement = 8;
    int offsetGauche = -6;
    int ligneDuBasSol = 42; // row of the bottom staff line inside the G-clef picture
    int ligneDuBasFa = 31;  // the same inside the F-clef picture
    // Emmentaler's optical size (emmentaler-N.otf): a bolder cut where pixels are coarser, so
    // that thin strokes such as the half note's ring stay solid and every level looks as dark.
    int corpsPolice = 11;
};

struct Glyphe
{
    QString nom;
    Sorte sorte = Sorte::Noire;
    Hampe hampe = Hampe::Aucune;
    QSize taille;
    Niveau niveau;
};

const std::vector<Niveau> &niveaux();
// The 48 pictures the program loads, at the sizes its layout expects.
std::vector<Glyphe> tableDesGlyphes();

// Metrics LilyPond stores inside the font: bounding box and stem attachment points,
// in font units with y pointing up.
struct Metrique
{
    QRectF boite;
    QPointF attache;
    QPointF attacheBas;
};

class Graveur
{
public:
    explicit Graveur(const QString &fichierPolice);

    bool estValide() const { return m_erreur.isEmpty(); }
    QString erreur() const { return m_erreur; }

    QImage graver(const Glyphe &g) const;

    // Outline of a glyph in font units, y pointing down, origin at the glyph's origin.
    QPainterPath contour(char16_t codePoint) const;
    double unitesParInterligne() const { return m_unitesParInterligne; }

private:
    void lireTablesLilypond();
    Metrique metrique(const QString &nomGlyphe) const;

    QImage graverNote(const Glyphe &g) const;
    QImage graverRonde(const Glyphe &g) const;
    QImage graverSilence(const Glyphe &g) const;
    QImage graverCle(const Glyphe &g) const;
    double centreDesTetes(const Niveau &n) const;

    QRawFont m_police;
    QString m_erreur;
    QString m_tableLilc;
    double m_unitesParPoint = 50.0;
    double m_unitesParInterligne = 250.0;
    double m_epaisseurLigne = 25.0; // staff-line thickness in font units
};
