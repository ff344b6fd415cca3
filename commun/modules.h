#pragma once

#include <QString>

// The parts of the program that need large libraries (hearing a microphone or a voice, the
// integrated audio output, MIDI, the charts of « Progrès ») are modules: shared libraries
// loaded the first time they are used, so that a learner who never uses them never pays for
// them at start. Each module offers a few C entry points, which the layer below declares and
// looks up here.
//
// The entry point `symbole` of `module`: taken from the program itself when the module is
// linked in (tests, benchmarks), else from the module's file, loaded once and kept. Null, with
// the French reason in `erreur`, when the module is missing or cannot be loaded.
void *PointDEntree(const char *module, const char *symbole, QString *erreur = nullptr);

template<typename Fonction>
Fonction *PointDEntree(const char *module, const char *symbole, QString *erreur = nullptr)
{
    return reinterpret_cast<Fonction *>(PointDEntree(module, symbole, erreur));
}

// Where modules are looked for, in this order: beside an installed program, then in the build
// tree's "modules" folder beside the program.
QStringList DossiersDesModules();
