#pragma once

#include "settings/extras.h"

#include <QString>
#include <QWidget>

// The windows of what hears the room (the microphone's settings and tester, « Ma voix… ») come
// with the module "ecoute", loaded the first time "Préférences…" needs them.

// The microphone's settings as "Préférences…" shows them: the input, the kind of sound, the
// transposition and the tester. Shows a copy of the settings; writes them back only when asked.
class ReglagesEcoute : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Shows `extras`, and lists the inputs of the sound server as they are now.
    virtual void Charger(const Extras &extras) = 0;
    // Writes what is shown into `extras`.
    virtual void Appliquer(Extras &extras) const = 0;
};

// The microphone's settings, or null with the French reason when the module cannot be loaded.
ReglagesEcoute *CreerReglagesMicro(QWidget *parent, QString *erreur);

// « Ma voix… », modal: records the learner's takes into `dossier` from the input `source`
// (empty: the default one); shows and lets the learner change `*adapterVoix` (« Améliorer ma
// voix pendant les exercices »). False, with the French reason, when it cannot be shown.
bool EnregistrerMaVoix(QWidget *parent,
                       const QString &dossier,
                       const QString &source,
                       bool *adapterVoix,
                       QString *erreur);

// Whether every name has a usable take in `dossier`, and with `alterations` « dièse » and
// « bémol » too; otherwise the French reason (which words lack one, or why the takes cannot be
// read).
bool VoixEnregistree(const QString &dossier, bool alterations, QString *raison);

// The module's entry points.
using FabriqueReglagesMicro = ReglagesEcoute *(QWidget *parent);
using FenetreMaVoix
        = void(QWidget *parent, const QString *dossier, const QString *source, bool *adapterVoix);
using EtatDeLaVoix = bool(const QString *dossier, bool alterations, QString *raison);
