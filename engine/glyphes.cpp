/*
 * Paints the bars of a staff from pictures prepared for the zoom level. A bar is walked entry by
 * entry: each gets a slot and a y, its type selects the picture, and notes then receive ledger
 * lines and, when asked for, their name; a bar line closes it. What was painted comes back as
 * picture pointers and corners, so that a caller can find each glyph on the surface again. The
 * font, the pen and the name pictures are statics shared by all instances and built on first use.
 */
#include "engine/glyphes.h"

#include "settings/nomsnotes.h"

#include <algorithm>
#include <array>

namespace {

// Eighth and sixteenth pictures carry their heads two rows higher and are drawn lower.
constexpr int DecalageCroches = 2;
// Rest pictures stand this far left of their slot, at every zoom level.
constexpr int RetraitSilence = 5;
// Each name is written this far inside its picture, so that no overhanging glyph is cut.
constexpr int MargeDesNoms = 4;

// The seven names, each laid out and written once on its opaque patch of `fond`, then copied
// under every note: shaping the text anew for each note cost more than the rest of a display.
const QImage &ImageDuNom(NumeroNote numero, const QColor &fond, const QPaintDevice *surface)
{
    // One picture per name, whatever the octave, hence the index modulo 7. The background is
    // painted into the pictures, so another colour empties all seven and each is rebuilt when next
    // needed.
    static std::array<QImage, 7> images;
    static QColor fondDesImages;
    if (fond != fondDesImages) {
        images.fill(QImage());
        fondDesImages = fond;
    }
    QImage &image = images[numero % 7];
    if (image.isNull()) {
        const QString &nom = NomDeNote(numero);
        const QFontMetrics mesures(DessinGlyphes::PoliceDesNoms(), surface);
        image = QImage(mesures.horizontalAdvance(nom) + 2 * MargeDesNoms,
                       mesures.height() + 2 * MargeDesNoms,
                       QImage::Format_ARGB32_Premultiplied);
        // A QImage of a given size starts with undefined pixels, so it is cleared before the text
        // goes on.
        image.fill(Qt::transparent);
        QPainter p(&image);
        // In opaque mode the painter fills the text's background with `fond` behind the letters;
        // the rest of the margin stays transparent.
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(fond);
        p.setFont(DessinGlyphes::PoliceDesNoms());
        p.setPen(DessinGlyphes::Plume());
        p.drawText(MargeDesNoms, MargeDesNoms + p.fontMetrics().ascent(), nom);
    }
    return image;
}

} // namespace

// Painter, layout and pictures are kept by reference and must outlive this object; the background
// colour is copied.
DessinGlyphes::DessinGlyphes(QPainter &painter,
                             const Geometrie &geometrie,
                             const ImagesGlyphes &images,
                             bool affNomNotes,
                             const QColor &fondDesNoms)
    : m_painter(painter)
    , m_geo(geometrie)
    , m_images(images)
    , m_affNomNotes(affNomNotes)
    , m_fondDesNoms(fondDesNoms)
{}

const QPen &DessinGlyphes::Plume()
{
    static const QPen plume(Qt::black, 1);
    return plume;
}

const QFont &DessinGlyphes::PoliceDesNoms()
{
    // Built once: a redraw only shares it.
    static const QFont police(QStringLiteral("Times New Roman"), 12);
    return police;
}

int DessinGlyphes::HauteurDesNoms()
{
    // Measured as on the surface: a picture of the same resolution.
    static const QImage mesure(1, 1, QImage::Format_RGB32);
    return QFontMetrics(PoliceDesNoms(), &mesure).height();
}

GlypheDessine DessinGlyphes::AfficherNoteAHampe(const std::unique_ptr<QImage> &hampeEnBas,
                                                const std::unique_ptr<QImage> &hampeEnHaut,
                                                int x,
                                                int y,
                                                int decalage)
{
    // Above the middle line the stem goes down, on it or below it the stem goes up.
    const auto &image = y < m_geo.PosiLigneDuMilieu ? hampeEnBas : hampeEnHaut;
    // At level 100, a quarter note at slot 115 and y 108 is not above the middle line at 104, so
    // it takes the stem-up picture, with its corner at (115 - 6, 108 - 28) = (109, 80); an
    // eighth's would be at (109, 82).
    return DessinerGlyphe(
            m_painter, x + m_geo.OffsetGauche, y + m_geo.OffsetHaut + decalage, image);
}

GlypheDessine DessinGlyphes::AfficherDoubleCroche(qint16 Px, qint16 Py)
{
    return AfficherNoteAHampe(
            m_images.ImageDblCrocheb, m_images.ImageDblCrocheh, Px, Py, DecalageCroches);
}

GlypheDessine DessinGlyphes::AfficherCroche(qint16 Px, qint16 Py)
{
    return AfficherNoteAHampe(
            m_images.ImageCrocheb, m_images.ImageCrocheh, Px, Py, DecalageCroches);
}

GlypheDessine DessinGlyphes::AfficherNoire(qint16 PositionHorizontale, qint16 PositionVerticale)
{
    return AfficherNoteAHampe(
            m_images.ImageNoireb, m_images.ImageNoireh, PositionHorizontale, PositionVerticale, 0);
}

GlypheDessine DessinGlyphes::AfficherBlanche(qint16 PositionHorizontale, qint16 PositionVerticale)
{
    return AfficherNoteAHampe(m_images.ImageBlancheb,
                              m_images.ImageBlancheh,
                              PositionHorizontale,
                              PositionVerticale,
                              0);
}

GlypheDessine DessinGlyphes::AfficherRonde(qint16 PositionHorizontale, qint16 PositionVerticale)
{
    return DessinerGlyphe(m_painter,
                          PositionHorizontale + m_geo.OffsetGauche,
                          PositionVerticale + m_geo.OffsetHaut,
                          m_images.ImageRonde);
}

GlypheDessine DessinGlyphes::AfficherSilence(qint16 PositionHorizontale, TTypeSilence TypeSilence)
{
    const std::unique_ptr<QImage> *image = nullptr;
    switch (TypeSilence) {
    case TTypeSilence::pause:
        image = &m_images.ImagePause;
        break;
    case TTypeSilence::demipause:
        image = &m_images.ImageDemiPause;
        break;
    case TTypeSilence::soupir:
        image = &m_images.ImageSoupir;
        break;
    case TTypeSilence::demisoupir:
        image = &m_images.ImageDemiSoupir;
        break;
    case TTypeSilence::quartsoupir:
        image = &m_images.ImageQuartSoupir;
        break;
    }
    // Still null only for a value outside the enumeration: nothing is drawn and the result holds
    // no picture.
    if (!image)
        return {};
    return DessinerGlyphe(
            m_painter, PositionHorizontale - RetraitSilence, m_geo.PositionSilence, *image);
}

GlypheDessine DessinGlyphes::AfficherEntree(qint16 x, qint16 y, TypeDeNote type)
{
    switch (type) {
    case TypeDeNote::doublecroche:
        return AfficherDoubleCroche(x, y);
    case TypeDeNote::croche:
        return AfficherCroche(x, y);
    case TypeDeNote::noire:
        return AfficherNoire(x, y);
    case TypeDeNote::blanche:
        return AfficherBlanche(x, y);
    case TypeDeNote::ronde:
        return AfficherRonde(x, y);
    case TypeDeNote::silpause:
        return AfficherSilence(x, TTypeSilence::pause);
    case TypeDeNote::sildemipause:
        return AfficherSilence(x, TTypeSilence::demipause);
    case TypeDeNote::silsoupir:
        return AfficherSilence(x, TTypeSilence::soupir);
    case TypeDeNote::sildemisoupir:
        return AfficherSilence(x, TTypeSilence::demisoupir);
    case TypeDeNote::silquartsoupir:
        return AfficherSilence(x, TTypeSilence::quartsoupir);
    case TypeDeNote::toutes:
        break;
    }
    return {};
}

MesureDessinee DessinGlyphes::AfficherMesure(qint16 depart,
                                             std::span<const qint16> notes,
                                             std::span<const TypeDeNote> types)
{
    MesureDessinee mesure;
    // The shortest of the three lengths wins, so no index below leaves a span or the array.
    mesure.nb = int(std::min({notes.size(), types.size(), mesure.entrees.size()}));
    const int dist = m_geo.Separation - 5;
    mesure.largeur = dist;
    for (int i = 0; i < mesure.nb; ++i) {
        const qint16 note = notes[size_t(i)];
        const TypeDeNote type = types[size_t(i)];
        EntreeDessinee &entree = mesure.entrees[size_t(i)];
        // The first slot stands one step after `depart`. At level 100 a step is 30 - 5 = 25, so a
        // bar of two entries starting at 90 puts them at 115 and 140, is 75 wide and has its line
        // at 165; an empty bar is one step wide.
        entree.x = qint16(depart + (i + 1) * dist);
        entree.y = qint16(OrdonneeDeNote(note, m_geo));
        mesure.largeur += dist;
        entree.dessine = AfficherEntree(entree.x, entree.y, type);
        // A rest also has a number in `notes`, but it must not produce ledger lines or a name.
        if (EstUneNote(type) && type != TypeDeNote::toutes)
            AfficherTraits(entree.x, note);
    }
    const int x = depart + mesure.largeur;
    TracerLigne(
            m_painter, x, m_geo.PosiLigneDuBas, x, m_geo.PosiLigneDuBas - 4 * m_geo.Espacement - 1);
    return mesure;
}

GlypheDessine DessinerGlyphe(QPainter &p, int x, int y, const std::unique_ptr<QImage> &image)
{
    if (!image || image->isNull())
        return {};
    p.drawImage(x, y, *image);
    // The pointer is borrowed from the holder and stays valid only as long as the holder keeps
    // that picture.
    return {image.get(), QPoint(x, y)};
}

void TracerLigne(QPainter &p, int x1, int y1, int x2, int y2)
{
    if (x1 != x2 && y1 != y2) {
        p.drawLine(x1, y1, x2, y2);
        return;
    }
    // A QRect built from two corners includes both and needs the top-left one first, hence the min
    // and max. The fill ignores the painter's pen.
    p.fillRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                     QPoint(std::max(x1, x2), std::max(y1, y2))),
               Qt::black);
}

void DessinGlyphes::AfficherTraits(qint16 PositionHorizontale, qint16 NoteAAff)
{
    // Steps from the bottom line: 0 is that line, 8 the top one; even values are lines, odd values
    // spaces.
    const int LigneDessin = NoteAAff - m_geo.NumeroLigneDuBas;
    const int PosiPetitTraitX = PositionHorizontale - m_geo.LgPetitTrait / 2;
    const int fin = PosiPetitTraitX + m_geo.LgPetitTrait;

    if (LigneDessin < 0) {
        // Integer division drops the half step: a note one step below needs no ledger line, two or
        // three steps below need one, four need two.
        const int NbPetitsTraits = -LigneDessin / 2;
        for (int cptLig = 1; cptLig <= NbPetitsTraits; ++cptLig) {
            const int y = m_geo.PosiLigneDuBas + cptLig * m_geo.Espacement;
            TracerLigne(m_painter, PosiPetitTraitX, y, fin, y);
        }
    } else if (LigneDessin > 8) {
        const int NbPetitsTraits = (LigneDessin - 8) / 2;
        // The top line is at -4 spacings, so the first ledger line is at -5. At level 100 a note
        // at step 12 gets (12 - 8) / 2 = 2 lines, at y 80 and 72.
        for (int cptLig = -5; cptLig > -5 - NbPetitsTraits; --cptLig) {
            const int y = m_geo.PosiLigneDuBas + cptLig * m_geo.Espacement;
            TracerLigne(m_painter, PosiPetitTraitX, y, fin, y);
        }
    }

    if (!m_affNomNotes)
        return;
    // The name is written on an opaque patch of the text background, or with none where a
    // note may reach the names (a transparent patch).
    m_painter.drawImage(PosiPetitTraitX - MargeDesNoms,
                        m_geo.PosiNomNoteY - MargeDesNoms,
                        ImageDuNom(NumeroNote(NoteAAff), m_fondDesNoms, m_painter.device()));
}
