#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

// The console table of Google Benchmark, remembering each result so that the figures can be
// set beside their targets once every benchmark has run.
class RapporteurDeCibles : public benchmark::ConsoleReporter
{
public:
    RapporteurDeCibles()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
    {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            // With repetitions, the median stands for the benchmark.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            m_resultats[run.run_name.function_name + NomDArguments(run)] = run;
        }
    }

    // Null when the benchmark did not run (filtered out or failed).
    const Run *Resultat(const std::string &nom) const
    {
        const auto it = m_resultats.find(nom);
        return it == m_resultats.end() ? nullptr : &it->second;
    }

    double Compteur(const std::string &nom, const std::string &compteur) const
    {
        const Run *run = Resultat(nom);
        if (!run)
            return 0;
        const auto it = run->counters.find(compteur);
        return it == run->counters.end() ? 0 : double(it->second);
    }

private:
    static std::string NomDArguments(const Run &run)
    {
        return run.run_name.args.empty() ? std::string() : "/" + run.run_name.args;
    }

    std::map<std::string, Run> m_resultats;
};

// One line of the summary: the figure, then its target, then whether it was reached.
inline void AfficherCible(const std::string &figure, const std::string &cible, bool atteinte)
{
    std::printf("%-16s %s   (cible : %s)\n",
                atteinte ? "[cible atteinte]" : "[CIBLE MANQUÉE]",
                figure.c_str(),
                cible.c_str());
    std::fflush(stdout);
}

template<typename... Valeurs>
std::string Texte(const char *format, Valeurs... valeurs)
{
    char texte[512];
    std::snprintf(texte, sizeof texte, format, valeurs...);
    return texte;
}

// Runs the benchmarks that the command line selects, then sets each figure beside its target
// with `afficherLesCibles`.
inline int
LancerLesBancs(int argc, char *argv[], void (*afficherLesCibles)(const RapporteurDeCibles &))
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RapporteurDeCibles rapporteur;
    benchmark::RunSpecifiedBenchmarks(&rapporteur);
    afficherLesCibles(rapporteur);
    benchmark::Shutdown();
    return 0;
}
