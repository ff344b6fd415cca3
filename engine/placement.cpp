#include "engine/placement.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Rows kept free above the highest ink when the drawing has to move down.
constexpr int MargeEnHaut = 2;
// Rows between the lowest ink and the names moved below it.
constexpr int EcartDesNoms = 3;
// Eighth and sixteenth pictures are drawn two rows lower than the others.
constexpr int DecalageCroches = 2;
// The names' row, below the bottom line, as the level lays it out.
constexpr int NomsSousLaPortee = 30;

struct Lignes
{
    int premiere = 0;
    int derniere = 0;
};

// The first and last rows of a picture that hold any ink.
std::optional<Lignes> LignesEncrees(const std::unique_ptr<QImage> &image)
{
    if (!image || image->isNull() || !image->hasAlphaChannel())
        return image && !image->isNull() ? std::optional(Lignes{0, image->height() - 1})
                                         : std::nullopt;
    std::optional<Lignes> lignes;
    for (int y = 0; y < image->height(); ++y) {
        const auto *ligne = reinterpret_cast<const QRgb *>(image->constScanLine(y));
        const bool encree
                = std::any_of(ligne, ligne + image->width(), [](QRgb p) { return qAlpha(p) != 0; });
        if (!encree)
            continue;
        if (!lignes)
            lignes = Lignes{y, y};
        lignes->derniere = y;
    }
    return lignes;
}

class Enveloppe
{
public:
    void Ajouter(int y)
    {
        m_haut = std::min(m_haut.value_or(y), y);
        m_bas = std::max(m_bas.value_or(y), y);
    }
    void Ajouter(const std::unique_ptr<QImage> &image, int yImage)
    {
        if (const auto lignes = LignesEncrees(image)) {
            Ajouter(yImage + lignes->premiere);
            Ajouter(yImage + lignes->derniere);
        }
    }
    EtendueEncree Etendue() const { return {m_haut.value_or(0), m_bas.value_or(0)}; }

private:
    std::optional<int> m_haut;
    std::optional<int> m_bas;
};

struct ImagesDUneValeur
{
    const std::unique_ptr<QImage> *hampeEnBas;
    const std::unique_ptr<QImage> *hampeEnHaut;
    int decalage;
};

} // namespace

EtendueEncree EncreDeLEtendue(
        const Geometrie &g, const ImagesGlyphes &images, int bas, int haut, TypeDeNote valeur)
{
    const std::array<std::pair<TypeDeNote, ImagesDUneValeur>, 5> valeurs{{
            {TypeDeNote::doublecroche,
             {&images.ImageDblCrocheb, &images.ImageDblCrocheh, DecalageCroches}},
            {TypeDeNote::croche, {&images.ImageCrocheb, &images.ImageCrocheh, DecalageCroches}},
            {TypeDeNote::noire, {&images.ImageNoireb, &images.ImageNoireh, 0}},
            {TypeDeNote::blanche, {&images.ImageBlancheb, &images.ImageBlancheh, 0}},
            {TypeDeNote::ronde, {&images.ImageRonde, &images.ImageRonde, 0}},
    }};

    Enveloppe e;
    // The staff, its bar lines one row above the top line, and the clef.
    e.Ajouter(g.PosiLigneDuBas);
    e.Ajouter(g.PosiLigneDuBas - 4 * g.Espacement - 1);
    e.Ajouter(images.ImageCle, g.PosiCleFromLigneDuBas);
    if (valeur == TypeDeNote::toutes) {
        for (const auto *silence : {&images.ImagePause,
                                    &images.ImageDemiPause,
                                    &images.ImageSoupir,
                                    &images.ImageDemiSoupir,
                                    &images.ImageQuartSoupir})
            e.Ajouter(*silence, g.PositionSilence);
    }

    const int premiere = std::min(bas, haut);
    const int derniere = std::max(bas, haut);
    for (int note = premiere; note <= derniere; ++note) {
        const int y = OrdonneeDeNote(note, g);
        for (const auto &[type, dessin] : valeurs) {
            if (valeur != TypeDeNote::toutes && valeur != type)
                continue;
            const auto &image = y < g.PosiLigneDuMilieu ? *dessin.hampeEnBas : *dessin.hampeEnHaut;
            e.Ajouter(image, y + g.OffsetHaut + dessin.decalage);
        }
    }
    // The farthest ledger lines: the lowest note's below the staff, the highest note's above.
    const int dessous = premiere - g.NumeroLigneDuBas;
    if (dessous < 0)
        e.Ajouter(g.PosiLigneDuBas + (-dessous / 2) * g.Espacement);
    const int dessus = derniere - g.NumeroLigneDuBas;
    if (dessus > 8)
        e.Ajouter(g.PosiLigneDuBas - (4 + (dessus - 8) / 2) * g.Espacement);
    return e.Etendue();
}

PlacementDeLEtendue PlacerEtendue(const Geometrie &g,
                                  const EtendueEncree &encre,
                                  int hauteurSurface,
                                  int hauteurDesNoms)
{
    PlacementDeLEtendue p;
    const int rangeeDuNiveau = g.PosiLigneDuBas + NomsSousLaPortee;
    p.PosiNomNoteY = qint16(rangeeDuNiveau);
    if (hauteurSurface <= 0) {
        p.nomsSurFond = rangeeDuNiveau > encre.bas;
        return p;
    }
    if (encre.haut < 0) {
        // Down by what the top needs, but never so far that the bottom leaves the surface.
        const int place = hauteurSurface - 1 - encre.bas;
        p.decalage = std::clamp(MargeEnHaut - encre.haut, 0, std::max(place, 0));
    }
    const int basEncre = encre.bas + p.decalage;
    const int rangee = rangeeDuNiveau + p.decalage;
    p.PosiNomNoteY = qint16(rangee);
    if (rangee > basEncre && rangee + hauteurDesNoms <= hauteurSurface)
        return p;
    // Just below the lowest ink, when they fit there; else where they were, see-through.
    const int dessous = basEncre + 1 + EcartDesNoms;
    if (dessous + hauteurDesNoms <= hauteurSurface)
        p.PosiNomNoteY = qint16(dessous);
    else
        p.nomsSurFond = false;
    return p;
}

Geometrie GeometriePlacee(Geometrie g, const PlacementDeLEtendue &placement)
{
    const auto d = qint16(placement.decalage);
    g.PosiLigneDuBas = qint16(g.PosiLigneDuBas + d);
    g.PosiLigneDuMilieu = qint16(g.PosiLigneDuMilieu + d);
    g.PositionSilence = qint16(g.PositionSilence + d);
    g.PosiCleFromLigneDuBas = qint16(g.PosiCleFromLigneDuBas + d);
    g.PosiNomNoteY = placement.PosiNomNoteY;
    return g;
}
