#include "engine/marques.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// Rows kept between the answer written above a note and the staff or the note.
constexpr int EcartDeLaReponse = 3;

const QFont &PoliceDesReponses()
{
    static const QFont police(QStringLiteral("Times New Roman"), 9);
    return police;
}

// The picture drawn alone on white in `couleur`, as the surface received it.
QImage SurBlanc(const QImage &glyphe, const QColor &couleur)
{
    QImage teinte(glyphe.size(), QImage::Format_ARGB32_Premultiplied);
    teinte.fill(Qt::transparent);
    {
        QPainter p(&teinte);
        p.drawImage(0, 0, glyphe);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(teinte.rect(), couleur);
    }
    QImage surBlanc(glyphe.size(), QImage::Format_RGB32);
    surBlanc.fill(Qt::white);
    QPainter p(&surBlanc);
    p.drawImage(0, 0, teinte);
    return surBlanc;
}

} // namespace

QColor CouleurDeMarque(Marque marque)
{
    switch (marque) {
    case Marque::juste:
        return QColor(0, 150, 40);
    case Marque::fausse:
        return QColor(210, 0, 0);
    case Marque::manquee:
        return QColor(150, 150, 150);
    case Marque::prochaine:
        return QColor(30, 90, 200);
    }
    return Qt::black;
}

QRect MarquerNote(QImage &surface,
                  const EntreeAffichee &entree,
                  const QImage &glyphe,
                  const Geometrie &geo,
                  Marque marque)
{
    const QRect zone = entree.glyphe & surface.rect();
    if (zone.isEmpty() || glyphe.size() != entree.glyphe.size())
        return {};
    // A pixel that differs from the picture drawn alone on white was covered since: by a
    // staff line, a ledger line or a neighbour; it stays as it is.
    const QImage noir = SurBlanc(glyphe, Qt::black);
    const QImage attendue = SurBlanc(glyphe, CouleurDeMarque(Marque::prochaine));
    const QImage teinte = SurBlanc(glyphe, CouleurDeMarque(marque));
    const QPoint coin = entree.glyphe.topLeft();
    const int pas = entree.note - geo.NumeroLigneDuBas;
    const int debutTrait = entree.x - geo.LgPetitTrait / 2;
    for (int y = zone.top(); y <= zone.bottom(); ++y) {
        // The lines go over the notes: the staff's across the bar, the note's own ledger lines
        // across its head.
        int traitDe = zone.right() + 1;
        int traitA = zone.left() - 1;
        if (geo.Espacement > 0 && (geo.PosiLigneDuBas - y) % geo.Espacement == 0) {
            const int k = (geo.PosiLigneDuBas - y) / geo.Espacement;
            if (k >= 0 && k <= 4) {
                traitDe = zone.left();
                traitA = zone.right();
            } else if ((k < 0 && -k <= -pas / 2) || (k > 4 && k - 4 <= (pas - 8) / 2)) {
                traitDe = debutTrait;
                traitA = debutTrait + geo.LgPetitTrait;
            }
        }
        auto *ligne = reinterpret_cast<QRgb *>(surface.scanLine(y));
        const auto *dessin = reinterpret_cast<const QRgb *>(noir.constScanLine(y - coin.y()));
        const auto *suivante = reinterpret_cast<const QRgb *>(attendue.constScanLine(y - coin.y()));
        const auto *marque = reinterpret_cast<const QRgb *>(teinte.constScanLine(y - coin.y()));
        for (int x = zone.left(); x <= zone.right(); ++x) {
            const int i = x - coin.x();
            if (x >= traitDe && x <= traitA)
                continue;
            if (dessin[i] != qRgb(255, 255, 255)
                && (ligne[x] == dessin[i] || ligne[x] == suivante[i]))
                ligne[x] = marque[i];
        }
    }
    return zone;
}

QRect EcrireReponseDonnee(QImage &surface,
                          const EntreeAffichee &entree,
                          const QImage &glyphe,
                          const Geometrie &geo,
                          const QString &texte,
                          Marque couleur,
                          int rang)
{
    if (texte.isEmpty())
        return {};
    const QFontMetrics mesures(PoliceDesReponses(), &surface);
    // Above the staff, and above the note when it stands higher: its first inked row.
    int dessus = geo.PosiLigneDuBas - 4 * geo.Espacement - 1;
    for (int y = 0; y < glyphe.height() && entree.glyphe.top() + y < dessus; ++y) {
        const auto *ligne = reinterpret_cast<const QRgb *>(glyphe.constScanLine(y));
        if (std::any_of(ligne, ligne + glyphe.width(), [](QRgb p) { return qAlpha(p) != 0; })) {
            dessus = entree.glyphe.top() + y;
            break;
        }
    }
    const int largeur = mesures.horizontalAdvance(texte);
    QRect zone(entree.x - largeur / 2,
               dessus - EcartDeLaReponse - (rang + 1) * mesures.height(),
               largeur + 1,
               mesures.height());
    zone.moveTop(std::max(zone.top(), 0));
    zone &= surface.rect();
    if (zone.isEmpty())
        return {};

    // Written apart on white, then copied onto the surface's white pixels alone.
    QImage ecrit(zone.size(), QImage::Format_RGB32);
    ecrit.fill(Qt::white);
    {
        QPainter p(&ecrit);
        p.setFont(PoliceDesReponses());
        p.setPen(CouleurDeMarque(couleur));
        p.drawText(QRect(QPoint(0, 0), zone.size()), Qt::AlignCenter, texte);
    }
    for (int y = 0; y < zone.height(); ++y) {
        auto *ligne = reinterpret_cast<QRgb *>(surface.scanLine(zone.top() + y)) + zone.left();
        const auto *lettres = reinterpret_cast<const QRgb *>(ecrit.constScanLine(y));
        for (int x = 0; x < zone.width(); ++x) {
            if (ligne[x] == qRgb(255, 255, 255))
                ligne[x] = lettres[x];
        }
    }
    return zone;
}

QRect PlaceDuDoute(const QRect &note,
                   const QSize &taille,
                   std::span<const QRect> ecrites,
                   const QRect &surface)
{
    QRect place(QPoint(note.center().x() - taille.width() / 2, note.top() - taille.height()),
                taille);
    const auto gene = [&](const QRect &r) {
        for (const QRect &e : ecrites) {
            if (e.intersects(r))
                return e;
        }
        return QRect();
    };
    // Higher, over what it would cover; where the top is reached, beside it on the right.
    for (int essais = 0; essais < int(ecrites.size()) + 1; ++essais) {
        place.moveTop(std::max(place.top(), surface.top()));
        const QRect e = gene(place);
        if (e.isNull())
            return place;
        if (e.top() - taille.height() - 1 >= surface.top())
            place.moveBottom(e.top() - 1);
        else
            place.moveLeft(e.right() + 2);
    }
    return place;
}
