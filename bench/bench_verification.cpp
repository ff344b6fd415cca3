// What the answer checker costs on the two paths that wait for it: an answer (from the key or
// the note-on to the mark on the staff) and a new display (on the timer's tick), with the
// score that the window shows after each answer.

#include "bench/rapport.h"

#include "practice/verificateur.h"

#include <QRandomGenerator>

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// The heaviest display: four bars of sixteen double croches.
ContenuAffichage AffichagePlein()
{
    ContenuAffichage c;
    for (int i = 0; i < ContenuAffichage::Capacite; ++i) {
        EntreeAffichee e;
        e.mesure = qint16(1 + i / 16);
        e.note = qint16(28 + i % 19);
        e.type = TypeDeNote::doublecroche;
        c.Ajouter(e);
    }
    c.nbMesures = 4;
    return c;
}

// One answer; every 64th also opens the next display, as a reader keeping up would.
void BM_Repondre(benchmark::State &etat)
{
    const ContenuAffichage plein = AffichagePlein();
    Verificateur v;
    v.Commencer();
    Instant instant = Instant{} + 1h;
    v.NouvelAffichage(plein, false, instant);
    Reponse r;
    r.genre = Reponse::Genre::hauteur;
    int n = 0;
    for (auto _ : etat) {
        instant += 350ms;
        r.instant = instant;
        r.valeur = qint16(28 + n % 19);
        benchmark::DoNotOptimize(v.Repondre(r, false));
        if (++n % ContenuAffichage::Capacite == 0)
            v.NouvelAffichage(plein, false, instant);
    }
    etat.SetItemsProcessed(etat.iterations());
}
BENCHMARK(BM_Repondre);

// A new display whose predecessor's 64 notes all close as missed: the most rows a tick writes.
void BM_NouvelAffichage(benchmark::State &etat)
{
    const ContenuAffichage plein = AffichagePlein();
    Verificateur v;
    v.Commencer();
    Instant instant = Instant{} + 1h;
    for (auto _ : etat) {
        instant += 1s;
        benchmark::DoNotOptimize(&v.NouvelAffichage(plein, false, instant));
    }
}
BENCHMARK(BM_NouvelAffichage);

// The counts and the median after a long run, its times spread over the whole minute.
void BM_Bilan(benchmark::State &etat)
{
    const ContenuAffichage une = [] {
        ContenuAffichage c;
        c.Ajouter({1, 28, TypeDeNote::noire, 0, {}, {}});
        c.nbMesures = 1;
        return c;
    }();
    Verificateur v;
    v.Commencer();
    QRandomGenerator alea(14);
    Instant instant = Instant{} + 1h;
    for (int i = 0; i < 100'000; ++i) {
        v.NouvelAffichage(une, false, instant);
        instant += std::chrono::milliseconds(alea.bounded(60'000));
        v.Repondre({Reponse::Genre::nom, 0, EntreeReponse::clavier, instant}, false);
    }
    for (auto _ : etat)
        benchmark::DoNotOptimize(v.Bilan());
}
BENCHMARK(BM_Bilan);

void BM_TexteDuScore(benchmark::State &etat)
{
    const Score s{1234, 56, 7, 8, 843};
    for (auto _ : etat)
        benchmark::DoNotOptimize(TexteDuScore(s, false));
}
BENCHMARK(BM_TexteDuScore);

double Microsecondes(const RapporteurDeCibles &r, const std::string &nom)
{
    const auto *run = r.Resultat(nom);
    if (!run)
        return -1;
    return run->GetAdjustedRealTime() * 1e6 / benchmark::GetTimeUnitMultiplier(run->time_unit);
}

void AfficherLesCibles(const RapporteurDeCibles &r)
{
    // After each answer the window checks it, reads the score and writes its line; the whole
    // must leave the mark within its frame. A tick's share goes to the new display.
    const double parts[] = {Microsecondes(r, "BM_Repondre"),
                            Microsecondes(r, "BM_Bilan"),
                            Microsecondes(r, "BM_TexteDuScore")};
    const double reponse = parts[0] + parts[1] + parts[2];
    if (std::min({parts[0], parts[1], parts[2]}) >= 0)
        AfficherCible(Texte("une réponse vérifiée et son score : %.2f µs", reponse),
                      "< 100 µs",
                      reponse < 100);
    const double affichage = Microsecondes(r, "BM_NouvelAffichage");
    if (affichage >= 0)
        AfficherCible(Texte("un nouvel affichage (64 notes manquées) : %.2f µs", affichage),
                      "< 100 µs",
                      affichage < 100);
}

} // namespace

int main(int argc, char *argv[])
{
    return LancerLesBancs(argc, argv, AfficherLesCibles);
}
