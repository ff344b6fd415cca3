#pragma once

#include "engine/contenu.h"
#include "settings/parametres.h"

#include <array>
#include <optional>

// The entries of the bars of the current display, in bar order, kept for offset reading.
struct MemoireAffichage
{
    static constexpr int Capacite = 64;
    static constexpr int NbMesuresMax = 4;
    static constexpr int NbEntreesParMesure = 16;

    std::array<qint16, Capacite> globalMemoNotes{};
    std::array<TypeDeNote, Capacite> globalMemoTypes{};
    std::array<qint16, Capacite> globalmemoValue{};
    std::array<qint16, NbMesuresMax> globalMemoQte{};
    // What the key and the bar's accidentals add to each entry, and the sign engraved before it:
    // a recalled bar keeps them.
    std::array<qint8, Capacite> globalMemoAlterations{};
    std::array<Signe, Capacite> globalMemoSignes{};
    // The staff of each entry on the grand staff, as EntreeAffichee::cle.
    std::array<std::optional<TypeDeCle>, Capacite> globalMemoCles{};
    qint16 globalNbn = 0;
};

// What one random pick from 0 to 99 gives: a duration in sixteenths and a kind.
struct Tirage
{
    qint16 duree = 0;
    TypeDeNote type = TypeDeNote::noire;
};
Tirage TirageDeValeur(int n, bool affSilences);
