#pragma once

class QScrollArea;

// A wheel turned over a combo box or a spin box while the zone scrolls changes its value behind
// the learner's back. Within the zone, such a control takes the wheel only once it has the
// focus (a click or Tab gives it); otherwise the wheel scrolls the zone.
void MoletteDefileLaZone(QScrollArea *zone);
