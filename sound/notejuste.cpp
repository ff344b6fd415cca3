/*
 * Holds the text shown when the right note's output fails, and creates the player through its
 * module's factory, giving null when no factory is obtained.
 */
#include "sound/notejuste.h"

#include "commun/modules.h"

QString NoteJuste::MessagePanne()
{
    return QStringLiteral("La sortie audio qui fait entendre la note juste s'est interrompue : "
                          "les notes justes ne seront plus jouées pendant cet exercice.");
}

std::unique_ptr<NoteJuste> CreerNoteJuste(QString *erreur)
{
    auto *fabrique = PointDEntree<FabriqueNoteJuste>("note", "portelecteur_note_juste", erreur);
    return std::unique_ptr<NoteJuste>(fabrique ? fabrique() : nullptr);
}
