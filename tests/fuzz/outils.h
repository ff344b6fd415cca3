#pragma once

#include "invariants.h"

#include "engine/aleatoire.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QGuiApplication>

#include <string>

// Takes its numbers from the fuzz input, always within the generator's promise of 0 to n - 1.
class GenerateurFuzz : public GenerateurAleatoire
{
public:
    explicit GenerateurFuzz(FuzzedDataProvider &fdp)
        : m_fdp(fdp)
    {}

    int Tirer(int n) override { return n < 1 ? 0 : m_fdp.ConsumeIntegralInRange(0, n - 1); }

private:
    FuzzedDataProvider &m_fdp;
};

// The application of the targets that draw: glyphs and note names as in the program, fonts
// included, on the offscreen platform. Kept to the end and never destroyed: the fonts that Qt
// keeps per thread are freed with the application only while their own cleanup, a global built
// at the first text drawn, still exists; destroyed at exit, after it, the application would
// leave them unreachable.
inline void CreerApplicationHorsEcran(const char *nom)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TairLesAvertissementsDeQt();
    static int argc = 1;
    static std::string copie(nom);
    static char *argv[] = {copie.data(), nullptr};
    static const auto *application = new QGuiApplication(argc, argv);
    Q_UNUSED(application);
}
