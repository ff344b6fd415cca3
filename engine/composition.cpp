#include "engine/composition.h"

Tirage TirageDeValeur(int n, bool affSilences)
{
    // Each duration owns a run of picks; the last pick of each run is its rest, when rests
    // are allowed, so one pick in a hundred of each duration is a rest.
    struct Tranche
    {
        int dernier;
        qint16 duree;
        TypeDeNote note;
        TypeDeNote repos;
    };
    static constexpr Tranche Tranches[] = {
            {6, 1, TypeDeNote::doublecroche, TypeDeNote::silquartsoupir},
            {30, 2, TypeDeNote::croche, TypeDeNote::sildemisoupir},
            {68, 4, TypeDeNote::noire, TypeDeNote::silsoupir},
            {92, 8, TypeDeNote::blanche, TypeDeNote::sildemipause},
            {99, 16, TypeDeNote::ronde, TypeDeNote::silpause},
    };
    for (const Tranche &t : Tranches) {
        if (n <= t.dernier)
            return {t.duree, affSilences && n == t.dernier ? t.repos : t.note};
    }
    return {16, TypeDeNote::ronde};
}
