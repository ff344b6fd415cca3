#pragma once

#include "settings/parametres.h"

#include <QImage>
#include <QPainter>

#include <array>
#include <memory>

// The fifteen picture holders: created empty with the main window, filled by a zoom level,
// freed by the shutdown step. An empty or freed holder draws nothing.
struct ImagesGlyphes
{
    std::unique_ptr<QImage> ImageCle;
    std::unique_ptr<QImage> ImageRonde;
    std::unique_ptr<QImage> ImageBlancheh;
    std::unique_ptr<QImage> ImageBlancheb;
    std::unique_ptr<QImage> ImageNoireh;
    std::unique_ptr<QImage> ImageNoireb;
    std::unique_ptr<QImage> ImageCrocheh;
    std::unique_ptr<QImage> ImageCrocheb;
    std::unique_ptr<QImage> ImageDblCrocheh;
    std::unique_ptr<QImage> ImageDblCrocheb;
    std::unique_ptr<QImage> ImagePause;
    std::unique_ptr<QImage> ImageDemiPause;
    std::unique_ptr<QImage> ImageSoupir;
    std::unique_ptr<QImage> ImageDemiSoupir;
    std::unique_ptr<QImage> ImageQuartSoupir;

    void Creer();
    void Liberer();

    // Decodes the pictures of a zoom level into the holders (every holder, whatever the
    // clef; the clef holder only for a known clef). An unknown level loads nothing.
    void ChargerNiveau(int niveau, TypeDeCle cle);

private:
    std::array<std::unique_ptr<QImage> *, 15> Portes();
};

// Draws a holder's picture unscaled, its top-left corner at (x, y), alpha honoured.
void DessinerImage(QPainter &p, int x, int y, const std::unique_ptr<QImage> &image);

// The resource path of a picture, e.g. ":/glyphes/NOIRE_100H".
QString CheminDeGlyphe(const QString &nom);
