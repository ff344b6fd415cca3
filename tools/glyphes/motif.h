#pragma once

#include <QImage>

class Graveur;

// The program's emblem: a slanted staff with three notes and a large red question mark,
// drawn in a square of the given side (100 for the About box, 72 for the icon).
QImage graverMotif(const Graveur &graveur, int cote);
