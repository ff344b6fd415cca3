#pragma once

#include "settings/parametres.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

// A broken invariant stops the fuzzer like a crash, so that it keeps the input that broke it.
#define EXIGER(condition) \
    do { \
        if (!(condition)) \
            Violation(#condition, __FILE__, __LINE__); \
    } while (false)

[[noreturn]] inline void Violation(const char *condition, const char *fichier, int ligne)
{
    std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", condition, fichier, ligne);
    std::abort();
}

// What the rest of the program relies on, whatever the settings file held or the user typed:
// an interval it can divide by, counts that fit the display memory, a clef and a note value
// that exist, notes that a one-digit octave can name (`noteMax` is 69, "Si9").
inline void ExigerJeuUtilisable(const Parametres &p, NumeroNote noteMax = 69)
{
    EXIGER(p.Intervalle >= 1);
    EXIGER(p.NbNotesParmesure >= 1 && p.NbNotesParmesure <= 4);
    EXIGER(p.NbMesuresParAff >= 1 && p.NbMesuresParAff <= 4);
    EXIGER(p.MonTypeDeCle == TypeDeCle::sol || p.MonTypeDeCle == TypeDeCle::fa);
    EXIGER(p.MonTypeDeNotes >= TypeDeNote::toutes && p.MonTypeDeNotes <= TypeDeNote::ronde);
    EXIGER(p.NoteBasse <= noteMax);
    EXIGER(p.NoteHaute <= noteMax);
}

// Qt's warnings about odd file names would flood the fuzzer's output; a fatal one still aborts.
inline void TairLesAvertissementsDeQt()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

inline bool EstUnZoom(quint16 zoom)
{
    return zoom == 100 || zoom == 150 || zoom == 200;
}

inline bool MemesParametres(const Parametres &a, const Parametres &b)
{
    return a.Intervalle == b.Intervalle && a.NoteBasse == b.NoteBasse && a.NoteHaute == b.NoteHaute
           && a.NbNotesParmesure == b.NbNotesParmesure && a.NbMesuresParAff == b.NbMesuresParAff
           && a.MonTypeDeNotes == b.MonTypeDeNotes && a.MonTypeDeCle == b.MonTypeDeCle
           && a.LectureDecallee == b.LectureDecallee && a.AffNomNotes == b.AffNomNotes
           && a.Zoom == b.Zoom && a.AffSilences == b.AffSilences
           && a.DureeMetronome == b.DureeMetronome && a.UseMetronome == b.UseMetronome
           && a.fPathToSoundFile == b.fPathToSoundFile && a.DossierPerso == b.DossierPerso
           && a.DossierDesSons == b.DossierDesSons;
}
