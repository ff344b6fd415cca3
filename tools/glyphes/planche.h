#pragma once

#include <QImage>
#include <QString>

// Throw-away proof sheets: the pictures of one level set on staves exactly as the program
// places them, to be looked at enlarged. Reads the pictures from dossierGlyphes.
QImage graverPlanche(const QString &dossierGlyphes, int zoom, bool cleDeFa);
