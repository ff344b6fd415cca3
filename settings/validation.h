#pragma once

#include "settings/parametres.h"

#include <QString>

#include <variant>

// The options dialog's fields that a refusal may give the keyboard focus to.
enum class ChampOptions {
    Aucun,
    txtIntervalle,
    txtTpsMetronome,
    txtNbNotes,
    txtNbMesures,
    cbNoteBasseHt,
    cbNoteHauteHt,
    cbTypeNotes,
    cbCle,
    cbZoom
};

// The options dialog's entries as the user left them: every text as typed, every tick.
struct SaisieOptions
{
    QString txtIntervalle;
    QString cbNoteBasseNt;
    QString cbNoteBasseHt;
    QString cbNoteHauteNt;
    QString cbNoteHauteHt;
    QString txtNbNotes;
    QString txtNbMesures;
    QString cbTypeNotes;
    QString cbCle;
    QString cbZoom;
    QString txtNomFichierSon;
    QString txtTpsMetronome;
    bool chkDecalle = false;
    bool chkNomNotes = false;
    bool chkSilences = false;
    bool chkMetronome = false;
};

// Why the entries were refused: the message to show and the field to put the focus on.
struct RefusOptions
{
    QString Message;
    ChampOptions Focus = ChampOptions::Aucun;
};

struct ResultatOptions
{
    // The metronome field's text: an empty or null period takes the interval's text, which
    // stays in the field even when a later check fails.
    QString txtTpsMetronome;
    // The refusal of the first failing check, or the complete parameter set to put in place.
    std::variant<RefusOptions, Parametres> Issue;
};

// Checks the entries one at a time, in the order that the user is told about them, and builds
// the parameter set from them. The folders and anything not entered come from `actuels`.
ResultatOptions ValiderOptions(const SaisieOptions &saisie, const Parametres &actuels);
