#pragma once

#include "engine/contenu.h"
#include "engine/geometrie.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <span>

// What the learner's answer made of a note on the staff; `prochaine` tints the note that the
// next answer is for.
enum class Marque : quint8 { juste, fausse, manquee, prochaine };

QColor CouleurDeMarque(Marque marque);

// Tints the note of entry `entree`, drawn with `glyphe`, on the surface: every pixel that still
// shows the picture as it was drawn, black or tinted as the next note, takes the mark's colour
// with the same coverage; the staff and ledger lines drawn over it and anything else keep their
// pixels. Returns the rectangle that may have changed.
QRect MarquerNote(QImage &surface,
                  const EntreeAffichee &entree,
                  const QImage &glyphe,
                  const Geometrie &geo,
                  Marque marque);

// Writes the answer given for a note, small and in the mark's colour, above the staff over that
// note, on white pixels only, so that it hides nothing. Row 0 is nearest the staff; row 1, above
// it, says more (the right name). Returns the rectangle that may have changed.
QRect EcrireReponseDonnee(QImage &surface,
                          const EntreeAffichee &entree,
                          const QImage &glyphe,
                          const Geometrie &geo,
                          const QString &texte,
                          Marque couleur = Marque::fausse,
                          int rang = 0);

// Where the "?" of a name heard unsurely goes, `taille` big: over the note it was meant for,
// clear of the answers already written (`ecrites`), which it never covers, and inside `surface`.
QRect PlaceDuDoute(const QRect &note,
                   const QSize &taille,
                   std::span<const QRect> ecrites,
                   const QRect &surface);
