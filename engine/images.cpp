/*
 * Holds the note, rest and clef pictures of one zoom level and paints them. Creer() must come
 * first, because loading fills only holders that exist; ChargerNiveau() then replaces their
 * pictures at each change of level or clef, and DessinerImage() copies one to a painter. After
 * Liberer(), loading has no effect until Creer() runs again.
 */
#include "engine/images.h"

#include "engine/geometrie.h"

namespace {

// Assigns into the existing QImage, so the holder's pointer stays the same. A picture that can't
// be decoded leaves a null image there, not the previous level's.
void Charger(std::unique_ptr<QImage> &porte, const QString &nom)
{
    if (!porte)
        return;
    // Premultiplied pixels are what the painter blends fastest, once per level, not per draw.
    *porte = QImage(CheminDeGlyphe(nom)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QString CheminDeGlyphe(const QString &nom)
{
    return QStringLiteral(":/glyphes/") + nom;
}

// Creer() and Liberer() reach the holders only through this list: one left out would stay null,
// and Charger() would skip it.
std::array<std::unique_ptr<QImage> *, 15> ImagesGlyphes::Portes()
{
    return {&ImageCle,
            &ImageNoireb,
            &ImageNoireh,
            &ImageBlancheb,
            &ImageBlancheh,
            &ImageRonde,
            &ImageCrocheh,
            &ImageCrocheb,
            &ImageDblCrocheh,
            &ImageDblCrocheb,
            &ImagePause,
            &ImageDemiPause,
            &ImageSoupir,
            &ImageDemiSoupir,
            &ImageQuartSoupir};
}

void ImagesGlyphes::Creer()
{
    // Holders already created keep their pictures, so a second call loses nothing.
    for (auto *porte : Portes()) {
        if (!*porte)
            *porte = std::make_unique<QImage>();
    }
}

void ImagesGlyphes::Liberer()
{
    for (auto *porte : Portes())
        porte->reset();
}

void ImagesGlyphes::ChargerNiveau(int niveau, TypeDeCle cle)
{
    if (!EstUnNiveau(niveau))
        return;
    const QString n = QString::number(niveau);
    Charger(ImageNoireh, QStringLiteral("NOIRE_%1H").arg(n));
    Charger(ImageNoireb, QStringLiteral("NOIRE_%1B").arg(n));
    Charger(ImageBlancheh, QStringLiteral("BLANCHE_%1H").arg(n));
    Charger(ImageBlancheb, QStringLiteral("BLANCHE_%1B").arg(n));
    Charger(ImageCrocheh, QStringLiteral("CROCHE_%1H").arg(n));
    Charger(ImageCrocheb, QStringLiteral("CROCHE_%1B").arg(n));
    Charger(ImageDblCrocheh, QStringLiteral("DBLCROCHE_%1H").arg(n));
    Charger(ImageDblCrocheb, QStringLiteral("DBLCROCHE_%1B").arg(n));
    Charger(ImageRonde, QStringLiteral("RONDE_%1").arg(n));
    Charger(ImagePause, QStringLiteral("PAUSE_%1").arg(n));
    Charger(ImageDemiPause, QStringLiteral("DEMIPAUSE_%1").arg(n));
    Charger(ImageSoupir, QStringLiteral("SOUPIR_%1").arg(n));
    Charger(ImageDemiSoupir, QStringLiteral("DEMISOUPIR_%1").arg(n));
    Charger(ImageQuartSoupir, QStringLiteral("QUARTSOUPIR_%1").arg(n));
    // Any other clef leaves ImageCle as the last call left it.
    if (cle == TypeDeCle::sol)
        Charger(ImageCle, QStringLiteral("40PX-GCLEF_%1").arg(n));
    else if (cle == TypeDeCle::fa)
        Charger(ImageCle, QStringLiteral("40PX-FCLEF_%1").arg(n));
}

void DessinerImage(QPainter &p, int x, int y, const std::unique_ptr<QImage> &image)
{
    // The pointer is null before Creer() and after Liberer(); the image is null until a level is
    // loaded.
    if (image && !image->isNull())
        p.drawImage(x, y, *image);
}
