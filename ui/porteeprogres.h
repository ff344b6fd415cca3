#pragma once

#include "engine/ponderation.h"
#include "settings/parametres.h"
#include "ui/notesgravees.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

#include <span>
#include <vector>

// The colour of a note read right `part` of the time (0 to 1): from red through amber and
// yellow to green.
QColor CouleurDeReussite(double part);
// The colour of a note never asked.
QColor CouleurJamaisDemandee();

// The share of right answers as written under a note: "87 %", or "—" for a note never asked.
QString TexteDeReussite(const StatistiqueNote &statistique);

// The staff of a clef with every note of a range on it, at the zoom level of 150 %, drawn with
// the program's own pictures and layout values: each note coloured by its share of right
// answers, its name and share written under it.
DessinProgres
DessinerProgres(TypeDeCle cle, std::span<const StatistiqueNote> statistiques, const QColor &fond);
// The same engraved from the music font as the staff that fills the window, with the staff space
// of 150 % in `dpr` device pixels per pixel: crisp on any screen; in the key of `armure`, each
// note named as the key spells it. The picture carries its ratio; the centres are in pixels of
// the widget.
DessinProgres DessinerProgresGrave(TypeDeCle cle,
                                   std::span<const StatistiqueNote> statistiques,
                                   const QColor &fond,
                                   qreal dpr,
                                   int armure = 0);

// Shows that drawing.
class PorteeProgres : public QWidget
{
    Q_OBJECT

public:
    explicit PorteeProgres(QWidget *parent = nullptr);

    // The statistics of the notes to show, from the lowest upwards, in the key of `armure`.
    void Afficher(TypeDeCle cle, std::span<const StatistiqueNote> statistiques, int armure = 0);
    // Engraved as the staff that fills the window, or with the zoom level's pictures (which
    // draw neither a key nor a C clef: those are always engraved).
    void setGravee(bool gravee);
    // The centre of a note's head in the widget; (-1, -1) for a note not shown.
    QPoint CentreDeNote(NumeroNote note) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Dessiner();

    DessinProgres m_dessin;
    NumeroNote m_bas = 0;
    bool m_gravee = false;
    TypeDeCle m_cle = TypeDeCle::sol;
    int m_armure = 0;
    std::vector<StatistiqueNote> m_statistiques;
};
