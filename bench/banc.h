#pragma once

#include "engine/aleatoire.h"
#include "engine/exercice.h"
#include "settings/parametres.h"

#include <QtGlobal>

// Benchmarks draw into images and lay out text, never on a screen.
inline void PlateformeHorsEcran()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

enum class Cas {
    leger, // the defaults: 1 bar of 1 quarter note at 100 %, its name under it
    lourd, // 4 bars of 16 sixteenths at 200 %, names and ledger lines
};

inline const char *NomDuCas(Cas cas)
{
    return cas == Cas::leger ? "leger" : "lourd";
}

inline void Regler(Parametres &p, Cas cas)
{
    p.UseMetronome = false;
    p.LectureDecallee = false;
    p.AffNomNotes = true;
    if (cas == Cas::leger) {
        p.Zoom = 100;
        p.NbMesuresParAff = 1;
        p.NbNotesParmesure = 1;
        p.MonTypeDeNotes = TypeDeNote::noire;
        return;
    }
    p.Zoom = 200;
    p.NbMesuresParAff = 4;
    p.NbNotesParmesure = 16;
    p.MonTypeDeNotes = TypeDeNote::doublecroche;
    // "Do"3 to "Sol"6: up to four ledger lines below the staff and four above it.
    p.NoteBasse = 21;
    p.NoteHaute = 46;
}

// One exercise drawn without its window, on the surface the main window gives it.
struct BancDAffichage
{
    explicit BancDAffichage(Cas cas)
    {
        Regler(p, cas);
        e.images.Creer();
        e.setTailleImage(1920, 301);
        e.Initialiser();
        e.Demarrer();
    }

    Parametres p;
    GenerateurSysteme generateur{20240517};
    Exercice e{p, generateur};
};
