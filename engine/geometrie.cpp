/*
 * Looks up the pixel constants of a zoom level, derives the staff layout from them and the clef,
 * and places note numbers on that staff. The layout comes first: turning a note into a y needs the
 * spacing, bottom line and bottom note number that it fills in.
 */
#include "engine/geometrie.h"

#include "settings/nomsnotes.h"

namespace {

struct ConstantesDuNiveau
{
    int niveau;
    qint16 Espacement, Separation, PosiLigneDuBas, ecartSilence, OrigineGauche;
    qint16 OffsetGauche, OffsetHaut, cleSol, cleFa;
};

constexpr ConstantesDuNiveau Niveaux[] = {
        {100, 8, 30, 120, 10, 90, -6, -28, 42, 31},
        {150, 12, 35, 130, 15, 45, -9, -42, 64, 46},
        {200, 16, 40, 150, 20, 45, -11, -56, 86, 61},
};

const ConstantesDuNiveau *ConstantesDe(int niveau)
{
    for (const auto &c : Niveaux) {
        if (c.niveau == niveau)
            return &c;
    }
    return nullptr;
}

} // namespace

bool EstUnNiveau(int niveau)
{
    return ConstantesDe(niveau) != nullptr;
}

Geometrie GeometrieDuNiveau(int niveau, TypeDeCle cle, qint16 largeurCle, Geometrie g)
{
    const ConstantesDuNiveau *c = ConstantesDe(niveau);
    // An unknown level returns the starting layout untouched, clef values included.
    if (!c)
        return g;
    g.Espacement = c->Espacement;
    g.Separation = c->Separation;
    g.PosiLigneDuBas = c->PosiLigneDuBas;
    // Two spacings above the bottom line: at level 100, 120 - 2 * 8 = 104.
    g.PosiLigneDuMilieu = qint16(g.PosiLigneDuBas - 2 * g.Espacement);
    g.PositionSilence = qint16(g.PosiLigneDuMilieu - c->ecartSilence);
    g.OrigineGauche = c->OrigineGauche;
    g.LgPetitTrait = qint16(g.Espacement + 6);
    g.PosiNomNoteY = qint16(g.PosiLigneDuBas + 30);
    g.OffsetGauche = c->OffsetGauche;
    g.OffsetHaut = c->OffsetHaut;
    if (cle == TypeDeCle::sol) {
        g.LargeurCle = largeurCle;
        g.PosiCleFromLigneDuBas = qint16(g.PosiLigneDuBas - c->cleSol);
        g.NumeroLigneDuBas = qint16(NoteEnClairToNumeroNote(QStringLiteral("Mi"), 4));
    } else if (cle == TypeDeCle::fa) {
        g.LargeurCle = largeurCle;
        g.PosiCleFromLigneDuBas = qint16(g.PosiLigneDuBas - c->cleFa);
        g.NumeroLigneDuBas = qint16(NoteEnClairToNumeroNote(QStringLiteral("Sol"), 4));
    }
    return g;
}

// One staff step is half a spacing, so at level 100 a note three steps above the bottom line lands
// on 120 - 24 / 2 = 108.
int OrdonneeDeNote(int numero, const Geometrie &g)
{
    // Truncates toward zero, as the staff positions were always computed.
    return g.PosiLigneDuBas - (g.Espacement * (numero - g.NumeroLigneDuBas)) / 2;
}
