#pragma once

#include <QtGlobal>

#include <random>

// Where bar composition draws its random numbers; tests replace it to force every pick.
class GenerateurAleatoire
{
public:
    virtual ~GenerateurAleatoire() = default;
    // A uniformly distributed integer from 0 to n - 1 (0 when n < 1).
    virtual int Tirer(int n) = 0;
};

// The program's generator, seeded once.
class GenerateurSysteme : public GenerateurAleatoire
{
public:
    explicit GenerateurSysteme(quint64 graine);
    int Tirer(int n) override;

    // A seed taken from the clock.
    static quint64 GraineDeLHorloge();

private:
    std::mt19937_64 m_moteur;
};
