#pragma once

#include "engine/composition.h"
#include "engine/geometrie.h"
#include "engine/images.h"

#include <QColor>
#include <QFont>
#include <QPainter>

#include <array>
#include <span>

// The rest picture to draw.
enum class TTypeSilence : quint8 { pause, demipause, soupir, demisoupir, quartsoupir };

// The picture that a note or rest operation drew, and where its top-left corner landed.
struct GlypheDessine
{
    const QImage *image = nullptr; // none when its holder was empty
    QPoint coin;
};

// One entry of a bar as it was drawn: its slot, the y of its staff position, its picture.
struct EntreeDessinee
{
    qint16 x = 0;
    qint16 y = 0;
    GlypheDessine dessine;
};

// What one bar drew, entry by entry from left to right, and its width up to its bar line.
struct MesureDessinee
{
    std::array<EntreeDessinee, MemoireAffichage::NbEntreesParMesure> entrees{};
    int nb = 0;
    int largeur = 0;
};

// Draws the glyphs of a bar on the surface, one at a time or a whole bar, with the pictures and
// layout values of the zoom level in force. Positions are the note's slot x and the y of its
// staff position.
class DessinGlyphes
{
public:
    DessinGlyphes(QPainter &painter,
                  const Geometrie &geometrie,
                  const ImagesGlyphes &images,
                  bool affNomNotes,
                  const QColor &fondDesNoms);

    GlypheDessine AfficherDoubleCroche(qint16 Px, qint16 Py);
    GlypheDessine AfficherCroche(qint16 Px, qint16 Py);
    GlypheDessine AfficherNoire(qint16 PositionHorizontale, qint16 PositionVerticale);
    GlypheDessine AfficherBlanche(qint16 PositionHorizontale, qint16 PositionVerticale);
    GlypheDessine AfficherRonde(qint16 PositionHorizontale, qint16 PositionVerticale);
    GlypheDessine AfficherSilence(qint16 PositionHorizontale, TTypeSilence TypeSilence);
    // Ledger lines of note `NoteAAff` at x, then its name when names are shown.
    void AfficherTraits(qint16 PositionHorizontale, qint16 NoteAAff);
    // A whole bar whose first slot follows x = `depart`: each entry one slot further, a note
    // with its ledger lines and name, a rest at the rest's height; then the bar line after the
    // last slot. Entries past a bar's capacity are not drawn.
    MesureDessinee
    AfficherMesure(qint16 depart, std::span<const qint16> notes, std::span<const TypeDeNote> types);

    // The font of the note names, and the height of their row.
    static const QFont &PoliceDesNoms();
    static int HauteurDesNoms();
    // The pen of every line: black, one pixel. Built once: a pen made per display allocates.
    static const QPen &Plume();

private:
    // The picture of one entry, note or rest, at slot x and staff position y.
    GlypheDessine AfficherEntree(qint16 x, qint16 y, TypeDeNote type);
    GlypheDessine AfficherNoteAHampe(const std::unique_ptr<QImage> &hampeEnBas,
                                     const std::unique_ptr<QImage> &hampeEnHaut,
                                     int x,
                                     int y,
                                     int decalage);

    QPainter &m_painter;
    const Geometrie &m_geo;
    const ImagesGlyphes &m_images;
    bool m_affNomNotes = true;
    QColor m_fondDesNoms;
};

// Draws a holder's picture as DessinerImage does, and tells what was drawn.
GlypheDessine DessinerGlyphe(QPainter &p, int x, int y, const std::unique_ptr<QImage> &image);

// A one-pixel black line between two end points, both included. Level and upright lines, the
// only ones a staff has, are filled as one-pixel rectangles: the same pixels, drawn up to 50
// times faster than by the painter's line drawer, which goes pixel by pixel.
void TracerLigne(QPainter &p, int x1, int y1, int x2, int y2);
