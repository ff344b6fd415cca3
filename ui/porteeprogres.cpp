/*
 * Draws a staff on which each note is coloured by its share of right answers, and shows it in a
 * widget. There are two ways to draw it: from the pictures of a zoom level, laid out here by hand,
 * or through the engraver shared with the other note dialogs. Both return an image with the head
 * centres in the order of the statistics. The widget keeps its own copy of the statistics, redraws
 * when they or the style change, and paints the stored image.
 */
#include "ui/porteeprogres.h"

#include "engine/geometrie.h"
#include "engine/glyphes.h"
#include "engine/gravure.h"
#include "engine/images.h"
#include "engine/tonalite.h"
#include "practice/reponse.h"
#include "settings/nomsnotes.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Niveau = 150;
using DessinDeNotes::EcartDesTextes;
using DessinDeNotes::Marge;
using DessinDeNotes::Pas;
constexpr int AvantLesNotes = 36; // between the clef and the first note

// The picture with every visible pixel in `couleur`, its edges kept.
QImage Teinter(const QImage &image, const QColor &couleur)
{
    // SourceIn needs an alpha channel to keep the shape, so the picture is converted to a format
    // that has one.
    QImage teinte = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&teinte);
    // SourceIn takes the new colour but multiplies it by the alpha already there: transparent
    // pixels stay clear and soft edges stay soft.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(teinte.rect(), couleur);
    return teinte;
}

using DessinDeNotes::PoliceDesTextes;

double Part(const StatistiqueNote &s)
{
    // A note never asked counts as 0 here, which avoids a division by zero; callers test
    // Reponses() first to tell it from a note always missed.
    return s.Reponses() > 0 ? double(s.justes) / s.Reponses() : 0;
}

} // namespace

QColor CouleurDeReussite(double part)
{
    // Squared, so that the shares that matter spread over the scale: a note read right four
    // times in five is not yet known, and shows yellow, not green.
    const double p = std::clamp(part, 0.0, 1.0);
    // The hue runs from 0, red, to 120, green: a share of 0.5 gives 120 * 0.25 = 30, and 0.8 gives
    // 76.8, rounded to 77.
    return QColor::fromHsv(int(std::lround(120 * p * p)), 220, 200);
}

QColor CouleurJamaisDemandee()
{
    return QColor(160, 160, 160);
}

QString TexteDeReussite(const StatistiqueNote &statistique)
{
    if (statistique.Reponses() == 0)
        return QStringLiteral("—");
    // Rounded to the nearest whole: 7 right out of 8 is 87.5 and shows 88. The character before
    // the sign is a narrow no-break space, so the two are not split.
    return QString::number(std::lround(100 * Part(statistique))) + QChar(0x202f) + QLatin1Char('%');
}

DessinProgres
DessinerProgres(TypeDeCle cle, std::span<const StatistiqueNote> statistiques, const QColor &fond)
{
    ImagesGlyphes images;
    images.Creer();
    images.ChargerNiveau(Niveau, cle);
    const Geometrie g = GeometrieDuNiveau(Niveau, cle, qint16(images.ImageCle->width()));
    const QImage &hampeEnHaut = *images.ImageNoireh;
    const QImage &hampeEnBas = *images.ImageNoireb;

    // Up to the highest picture, down to the lowest one, whatever the range.
    int haut = std::min({int(g.PosiCleFromLigneDuBas), g.PosiLigneDuBas - 4 * g.Espacement});
    // These bounds start with the clef and the five lines, then grow with each note, so an empty
    // list still gives a valid height.
    int bas = std::max(g.PosiCleFromLigneDuBas + images.ImageCle->height(),
                       g.PosiLigneDuBas + g.Espacement);
    for (const StatistiqueNote &s : statistiques) {
        const int y = OrdonneeDeNote(s.note, g);
        // Notes above the middle line take the picture with the stem down, the others the one with
        // the stem up. The choice matters to the bounds, as the two pictures may differ in height.
        const QImage &image = y < g.PosiLigneDuMilieu ? hampeEnBas : hampeEnHaut;
        haut = std::min(haut, y + g.OffsetHaut);
        bas = std::max({bas, y + g.OffsetHaut + image.height(), y + g.Espacement});
    }
    // Moves the highest picture to Marge below the top edge: with haut at -20 the shift is 32, and
    // -20 + 32 = 12.
    const int decalage = Marge - haut;
    const QFontMetrics mesures(PoliceDesTextes());
    const int yTextes = bas + decalage + EcartDesTextes;
    const int premiere = g.OrigineGauche + g.LargeurCle + AvantLesNotes;
    const int largeur = premiere + int(statistiques.size()) * Pas;

    DessinProgres dessin;
    dessin.image = QImage(
            largeur, yTextes + 2 * mesures.height() + Marge, QImage::Format_ARGB32_Premultiplied);
    dessin.image.fill(fond);
    QPainter p(&dessin.image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // From here the painter takes the layout's own ordinates; whatever is measured in the image
    // itself must add decalage by hand.
    p.translate(0, decalage);
    // The lines first: here the heads go over them, so that each shows its colour whole.
    for (int k = 0; k <= 4; ++k) {
        const int y = g.PosiLigneDuBas - k * g.Espacement;
        TracerLigne(p, g.OrigineGauche, y, largeur - Marge, y);
    }
    DessinerImage(p, g.OrigineGauche, g.PosiCleFromLigneDuBas, images.ImageCle);

    for (std::size_t i = 0; i < statistiques.size(); ++i) {
        const StatistiqueNote &s = statistiques[i];
        const QColor couleur
                = s.Reponses() > 0 ? CouleurDeReussite(Part(s)) : CouleurJamaisDemandee();
        // A set holding just the two tinted note pictures, made anew for each note because the
        // colour differs.
        ImagesGlyphes teintes;
        teintes.Creer();
        *teintes.ImageNoireh = Teinter(hampeEnHaut, couleur);
        *teintes.ImageNoireb = Teinter(hampeEnBas, couleur);
        // The middle of the note's slot: the third note, i = 2, sits 2 * 48 + 24 = 120 pixels
        // after premiere.
        const qint16 x = qint16(premiere + int(i) * Pas + Pas / 2);
        const qint16 y = qint16(OrdonneeDeNote(s.note, g));
        // The short lines use the untinted set and come before the note, so that the coloured head
        // covers them.
        DessinGlyphes traits(p, g, images, false, fond);
        traits.AfficherTraits(x, qint16(s.note));
        DessinGlyphes(p, g, teintes, false, fond).AfficherNoire(x, y);
        // The centres are in image pixels, so they carry the shift that the painter applied to the
        // drawing.
        dessin.centres.emplace_back(x, y + decalage);
    }

    // yTextes already includes decalage; with the translation left on, the texts would be shifted
    // twice.
    p.resetTransform();
    p.setFont(PoliceDesTextes());
    for (std::size_t i = 0; i < statistiques.size(); ++i) {
        const QRect colonne(premiere + int(i) * Pas, yTextes, Pas, mesures.height());
        p.setPen(Qt::black);
        p.drawText(
                colonne, Qt::AlignHCenter | Qt::AlignTop, TexteSonnant(cle, statistiques[i].note));
        p.setPen(QColor(60, 60, 60));
        p.drawText(colonne.translated(0, mesures.height()),
                   Qt::AlignHCenter | Qt::AlignTop,
                   TexteDeReussite(statistiques[i]));
    }
    return dessin;
}

DessinProgres DessinerProgresGrave(TypeDeCle cle,
                                   std::span<const StatistiqueNote> statistiques,
                                   const QColor &fond,
                                   qreal dpr,
                                   int armure)
{
    // The engraver returns a null image in these two cases, so the picture version takes over: it
    // draws a bare staff for no note and has no limit on their number.
    if (statistiques.empty() || statistiques.size() > size_t(ContenuAffichage::Capacite))
        return DessinerProgres(cle, statistiques, fond);
    std::vector<NoteDessinee> notes;
    for (const StatistiqueNote &s : statistiques) {
        notes.push_back({s.note,
                         s.Reponses() > 0 ? CouleurDeReussite(Part(s)) : CouleurJamaisDemandee(),
                         TexteSonnant(cle, s.note, AlterationDeLArmure(armure, s.note)),
                         TexteDeReussite(s)});
    }
    return DessinerNotesGravees(cle, notes, fond, dpr, std::nullopt, armure);
}

PorteeProgres::PorteeProgres(QWidget *parent)
    : QWidget(parent)
{}

void PorteeProgres::Afficher(TypeDeCle cle,
                             std::span<const StatistiqueNote> statistiques,
                             int armure)
{
    m_bas = statistiques.empty() ? 0 : statistiques.front().note;
    m_cle = cle;
    m_armure = armure;
    // Copied, since a later change of style redraws from them when the caller's data may be gone.
    m_statistiques.assign(statistiques.begin(), statistiques.end());
    Dessiner();
}

void PorteeProgres::setGravee(bool gravee)
{
    if (gravee == m_gravee)
        return;
    m_gravee = gravee;
    Dessiner();
}

void PorteeProgres::Dessiner()
{
    // Read at each drawing, so the background follows the palette in force at that moment.
    const QColor fond = palette().color(QPalette::Base);
    // The zoom levels' pictures have neither key signatures nor C clefs.
    const bool gravee
            = m_gravee || m_armure != 0 || (m_cle != TypeDeCle::sol && m_cle != TypeDeCle::fa);
    m_dessin = gravee ? DessinerProgresGrave(
                       m_cle, m_statistiques, fond, devicePixelRatioF(), m_armure)
                      : DessinerProgres(m_cle, m_statistiques, fond);
    // The engraved image is larger than the widget by its pixel ratio: 900 pixels wide at 1.5
    // makes a widget of 600.
    setFixedSize(m_dessin.image.deviceIndependentSize().toSize());
    update();
}

QPoint PorteeProgres::CentreDeNote(NumeroNote note) const
{
    // Works only if the statistics cover consecutive notes from m_bas upwards: with a low note of
    // 20, note 23 is centre 3. The subtraction is done in int so that a lower note gives a
    // negative index and is turned away.
    const int i = int(note) - int(m_bas);
    if (i < 0 || i >= int(m_dessin.centres.size()))
        return {-1, -1};
    return m_dessin.centres[std::size_t(i)];
}

QSize PorteeProgres::sizeHint() const
{
    return m_dessin.image.isNull() ? QSize(400, 200) : m_dessin.image.size();
}

void PorteeProgres::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_dessin.image);
}
