/*
 * Lays out a row of single quarter notes for the music engraver and writes two lines of text under
 * each. The notes become the entries of one display of a single measure, with their colours in a
 * parallel set of marks. The engraver draws them into an image in device pixels, and the captions
 * are then added in widget pixels at the places it gave the heads. The image and the head centres
 * go back together, so that a widget can match a click to a note.
 */
#include "ui/notesgravees.h"

#include "engine/contenu.h"
#include "engine/grandeportee.h"
#include "engine/gravure.h"
#include "engine/marques.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace DessinDeNotes;

QFont DessinDeNotes::PoliceDesTextes()
{
    QFont police = QApplication::font();
    police.setPointSize(9);
    return police;
}

DessinProgres DessinerNotesGravees(TypeDeCle cle,
                                   std::span<const NoteDessinee> notes,
                                   const QColor &fond,
                                   qreal dpr,
                                   std::optional<std::pair<EtenduePortee, EtenduePortee>> piano,
                                   int armure)
{
    // The first and last notes are read just below, and a display holds at most Capacite entries,
    // so both cases return a null image with no centres.
    if (notes.empty() || notes.size() > size_t(ContenuAffichage::Capacite))
        return {};
    Parametres p;
    p.MonTypeDeCle = cle;
    p.MonTypeDeNotes = TypeDeNote::noire;
    p.NbMesuresParAff = 1;
    p.NbNotesParmesure = 1;
    p.NoteBasse = notes.front().note;
    p.NoteHaute = notes.back().note;
    p.AffNomNotes = false;
    // The staff space in whole device pixels, never under 2: a ratio of 1.5 gives 18.
    const int e = std::max(2, int(std::lround(12 * dpr)));
    NotationGravee notation;
    notation.armure = armure;
    notation.signesPrevus = std::abs(armure);
    if (piano)
        notation.piano = NotationGravee::Piano{piano->first, piano->second};
    GeometrieGravee g = GravureAInterligne(p, e, dpr, notation);
    // Keeps the slots Pas widget pixels apart whatever the ratio: with e at 18, 48 / 12 * 18 = 72
    // device pixels, which is 48 at 1.5.
    g.Distance = double(Pas) / 12 * e;
    g.TetesSurLesLignes = true;

    ContenuAffichage contenu;
    MarquesGravees marques;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EntreeAffichee entree;
        entree.mesure = 1;
        entree.note = qint16(notes[i].note);
        // On a grand staff the sounding number is replaced by the number and clef of the staff
        // that shows the note; the colour stays tied to the same index.
        if (piano) {
            const NoteDePortee placee = PorteeDeLecture(notes[i].note, piano->first, piano->second);
            entree.note = qint16(placee.note);
            entree.cle = placee.cle;
        }
        entree.type = TypeDeNote::noire;
        contenu.Ajouter(entree);
        marques.couleurs[i] = notes[i].couleur;
    }
    contenu.nbMesures = 1;

    QFont police = PoliceDesTextes();
    const QFontMetrics mesures(police);
    // The engraver's measures are in device pixels, so they are divided by dpr and rounded up
    // before the margin, a widget length, is added.
    const int largeur
            = int(std::ceil((g.DebutDesMesures() + g.LargeurDeMesure(contenu.nb)) / dpr)) + Marge;
    const int hauteurPortee = int(std::ceil(g.surface.height() / dpr));
    const int yTextes = hauteurPortee + EcartDesTextes;
    DessinProgres dessin;
    dessin.image = QImage(QSize(largeur, yTextes + 2 * mesures.height() + Marge) * dpr,
                          QImage::Format_ARGB32_Premultiplied);
    Graveur graveur;
    graveur.Graver(dessin.image, g, contenu, marques);
    // Set only after the engraving, which works in device pixels; the painter opened next then
    // counts in widget pixels.
    dessin.image.setDevicePixelRatio(dpr);

    QPainter peintre(&dessin.image);
    // The engraving blanks in white; the rows of text take the window's background below it.
    peintre.fillRect(QRect(0, hauteurPortee, largeur, dessin.image.height()), fond);
    peintre.setFont(police);
    for (int i = 0; i < contenu.nb; ++i) {
        const EntreeAffichee &entree = contenu.entrees[size_t(i)];
        dessin.centres.push_back(entree.tete.center());
        // A column one slot wide centred on the entry's x, so that neighbouring captions share no
        // pixels.
        const QRect colonne(entree.x - Pas / 2, yTextes, Pas, mesures.height());
        peintre.setPen(Qt::black);
        peintre.drawText(colonne, Qt::AlignHCenter | Qt::AlignTop, notes[size_t(i)].texte);
        peintre.setPen(QColor(60, 60, 60));
        peintre.drawText(colonne.translated(0, mesures.height()),
                         Qt::AlignHCenter | Qt::AlignTop,
                         notes[size_t(i)].legende);
    }
    return dessin;
}
