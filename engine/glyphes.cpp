#include "engine/glyphes.h"

#include "settings/nomsnotes.h"

namespace {

// Eighth and sixteenth pictures carry their heads two rows higher and are drawn lower.
constexpr int DecalageCroches = 2;
// Rest pictures stand this far left of their slot, at every zoom level.
constexpr int RetraitSilence = 5;

} // namespace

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

const QFont &DessinGlyphes::PoliceDesNoms()
{
    // Built once: a redraw only shares it.
    static const QFont police(QStringLiteral("Times New Roman"), 12);
    return police;
}

void DessinGlyphes::AfficherNoteAHampe(const std::unique_ptr<QImage> &hampeEnBas,
                                       const std::unique_ptr<QImage> &hampeEnHaut,
                                       int x,
                                       int y,
                                       int decalage)
{
    // Above the middle line the stem goes down, on it or below it the stem goes up.
    const auto &image = y < m_geo.PosiLigneDuMilieu ? hampeEnBas : hampeEnHaut;
    DessinerImage(m_painter, x + m_geo.OffsetGauche, y + m_geo.OffsetHaut + decalage, image);
}

void DessinGlyphes::AfficherDoubleCroche(qint16 Px, qint16 Py)
{
    AfficherNoteAHampe(m_images.ImageDblCrocheb, m_images.ImageDblCrocheh, Px, Py, DecalageCroches);
}

void DessinGlyphes::AfficherCroche(qint16 Px, qint16 Py)
{
    AfficherNoteAHampe(m_images.ImageCrocheb, m_images.ImageCrocheh, Px, Py, DecalageCroches);
}

void DessinGlyphes::AfficherNoire(qint16 PositionHorizontale, qint16 PositionVerticale)
{
    AfficherNoteAHampe(
            m_images.ImageNoireb, m_images.ImageNoireh, PositionHorizontale, PositionVerticale, 0);
}

void DessinGlyphes::AfficherBlanche(qint16 PositionHorizontale, qint16 PositionVerticale)
{
    AfficherNoteAHampe(m_images.ImageBlancheb,
                       m_images.ImageBlancheh,
                       PositionHorizontale,
                       PositionVerticale,
                       0);
}

void DessinGlyphes::AfficherRonde(qint16 PositionHorizontale, qint16 PositionVerticale)
{
    DessinerImage(m_painter,
                  PositionHorizontale + m_geo.OffsetGauche,
                  PositionVerticale + m_geo.OffsetHaut,
                  m_images.ImageRonde);
}

void DessinGlyphes::AfficherSilence(qint16 PositionHorizontale, TTypeSilence TypeSilence)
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
    if (image)
        DessinerImage(
                m_painter, PositionHorizontale - RetraitSilence, m_geo.PositionSilence, *image);
}

void DessinGlyphes::Ligne(int x1, int y1, int x2, int y2)
{
    m_painter.drawLine(x1, y1, x2, y2);
}

void DessinGlyphes::AfficherTraits(qint16 PositionHorizontale, qint16 NoteAAff)
{
    const int LigneDessin = NoteAAff - m_geo.NumeroLigneDuBas;
    const int PosiPetitTraitX = PositionHorizontale - m_geo.LgPetitTrait / 2;
    const int fin = PosiPetitTraitX + m_geo.LgPetitTrait;

    if (LigneDessin < 0) {
        const int NbPetitsTraits = -LigneDessin / 2;
        for (int cptLig = 1; cptLig <= NbPetitsTraits; ++cptLig) {
            const int y = m_geo.PosiLigneDuBas + cptLig * m_geo.Espacement;
            Ligne(PosiPetitTraitX, y, fin, y);
        }
    } else if (LigneDessin > 8) {
        const int NbPetitsTraits = (LigneDessin - 8) / 2;
        for (int cptLig = -5; cptLig > -5 - NbPetitsTraits; --cptLig) {
            const int y = m_geo.PosiLigneDuBas + cptLig * m_geo.Espacement;
            Ligne(PosiPetitTraitX, y, fin, y);
        }
    }

    if (!m_affNomNotes)
        return;
    // The name is written on an opaque patch of the window's background colour.
    m_painter.setBackgroundMode(Qt::OpaqueMode);
    m_painter.setBackground(m_fondDesNoms);
    m_painter.setFont(PoliceDesNoms());
    m_painter.setPen(Qt::black);
    const QFontMetrics mesures = m_painter.fontMetrics();
    m_painter.drawText(PosiPetitTraitX,
                       m_geo.PosiNomNoteY + mesures.ascent(),
                       NomDeNote(NumeroNote(NoteAAff)));
}
