/*
 * Paints the emblem in a fixed 100-unit square that the painter scales to the side asked for. The
 * tilted staff goes first, inside its own saved and restored frame, and the question mark is then
 * painted over it in the untilted square. Note heads are outlines taken from the font, while
 * lines, stems and question mark are shapes built here.
 */
#include "motif.h"

#include "gravure.h"

#include <QPainter>
#include <QPainterPathStroker>

namespace {

constexpr char16_t TeteNoire = 0xE0EA;

// Drawn on a 100 × 100 grid; the staff is set in its own frame, centred and turned.
constexpr double Interligne = 8.5;
constexpr double Pente = -18.0; // degrees, rising to the right
constexpr double EpaisseurLigne = 1.0;
constexpr double EpaisseurHampe = 1.3;

struct NoteDuMotif
{
    double x;  // from the staff's centre
    int degre; // staff steps from the middle line, upwards
};

const NoteDuMotif notesDuMotif[] = {{-22, -3}, {-4, 0}, {14, 3}};

void graverPortee(QPainter &p, const Graveur &graveur)
{
    // Font units to grid units: one staff space of the font becomes 8.5.
    const double s = Interligne / graveur.unitesParInterligne();
    p.save();
    p.translate(36, 60);
    p.rotate(Pente);

    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int k = -2; k <= 2; ++k)
        p.drawRect(QRectF(-36, k * Interligne - EpaisseurLigne / 2, 66, EpaisseurLigne));

    const QPainterPath tete = graveur.contour(TeteNoire);
    const QRectF boite = tete.boundingRect();
    for (const NoteDuMotif &note : notesDuMotif) {
        // One step is half a space and y grows downwards: degree 3 gives y = -12.75, above the
        // middle line.
        const double y = -note.degre * Interligne / 2;
        const double gauche = note.x - boite.width() * s / 2;
        p.drawPath(QTransform::fromTranslate(gauche, y).scale(s, s).map(tete));
        const double longueur = 3.5 * Interligne;
        p.drawRect(QRectF(gauche + boite.width() * s - EpaisseurHampe,
                          y - longueur,
                          EpaisseurHampe,
                          longueur - 1));
    }
    p.restore();
}

void graverPointDInterrogation(QPainter &p)
{
    QPainterPath crochet;
    crochet.moveTo(65, 27);
    crochet.cubicTo(65, 11, 94, 9, 94, 27);
    crochet.cubicTo(94, 40, 79, 42, 79, 55);
    crochet.lineTo(79, 63);

    QPainterPathStroker trait;
    trait.setWidth(9.5);
    trait.setCapStyle(Qt::RoundCap);
    trait.setJoinStyle(Qt::RoundJoin);
    QPainterPath signe = trait.createStroke(crochet);
    // The stroke ends near y = 67.75 (63 plus half of 9.5) and the dot starts at 74, which leaves
    // the gap between them.
    signe.addEllipse(QPointF(79, 80), 6, 6);
    // Unites overlapping parts of the stroke, whose inner edges the pen would otherwise draw.
    signe = signe.simplified();

    p.setPen(QPen(QColor(120, 0, 0), 1.2));
    p.setBrush(QColor(215, 25, 25));
    p.drawPath(signe);
}

} // namespace

QImage graverMotif(const Graveur &graveur, int cote)
{
    QImage image(cote, cote, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(cote / 100.0, cote / 100.0);
    graverPortee(p, graveur);
    graverPointDInterrogation(p);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}
