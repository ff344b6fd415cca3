#pragma once

#include "engine/geometrie.h"
#include "engine/images.h"

#include <QColor>
#include <QFont>
#include <QPainter>

// The rest picture to draw.
enum class TTypeSilence : quint8 { pause, demipause, soupir, demisoupir, quartsoupir };

// The picture that a note or rest operation drew, and where its top-left corner landed.
struct GlypheDessine
{
    const QImage *image = nullptr; // none when its holder was empty
    QPoint coin;
};

// Draws single glyphs of a bar on the surface, with the pictures and layout values of the
// zoom level in force. Positions are the note's slot x and the y of its staff position.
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

    // The font of the note names, and the height of their row.
    static const QFont &PoliceDesNoms();
    static int HauteurDesNoms();
    // The pen of every line: black, one pixel. Built once: a pen made per display allocates.
    static const QPen &Plume();

private:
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
