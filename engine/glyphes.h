#pragma once

#include "engine/geometrie.h"
#include "engine/images.h"

#include <QColor>
#include <QFont>
#include <QPainter>

// The rest picture to draw.
enum class TTypeSilence : quint8 { pause, demipause, soupir, demisoupir, quartsoupir };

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

    void AfficherDoubleCroche(qint16 Px, qint16 Py);
    void AfficherCroche(qint16 Px, qint16 Py);
    void AfficherNoire(qint16 PositionHorizontale, qint16 PositionVerticale);
    void AfficherBlanche(qint16 PositionHorizontale, qint16 PositionVerticale);
    void AfficherRonde(qint16 PositionHorizontale, qint16 PositionVerticale);
    void AfficherSilence(qint16 PositionHorizontale, TTypeSilence TypeSilence);
    // Ledger lines of note `NoteAAff` at x, then its name when names are shown.
    void AfficherTraits(qint16 PositionHorizontale, qint16 NoteAAff);

    // The font of the note names, and the height of their row.
    static const QFont &PoliceDesNoms();
    static int HauteurDesNoms();
    // The pen of every line: black, one pixel. Built once: a pen made per display allocates.
    static const QPen &Plume();

private:
    void AfficherNoteAHampe(const std::unique_ptr<QImage> &hampeEnBas,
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

// A one-pixel black line between two end points, both included. Level and upright lines, the
// only ones a staff has, are filled as one-pixel rectangles: the same pixels, drawn up to 50
// times faster than by the painter's line drawer, which goes pixel by pixel.
void TracerLigne(QPainter &p, int x1, int y1, int x2, int y2);
