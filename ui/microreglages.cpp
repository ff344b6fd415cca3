#include "ui/microreglages.h"

#include "inputs/capture.h"
#include "ui/microtesteur.h"

#include <QComboBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include <type_traits>

QList<ChoixTransposition> ChoixDeTransposition()
{
    // Written = sounding + semitones: a clarinet in Si♭ sounds a tone below what it reads.
    return {
            {QStringLiteral("aucune (instrument en ut)"), 0},
            {QStringLiteral("Si♭\u00a0: clarinette, trompette, saxophone soprano (+2)"), 2},
            {QStringLiteral("Si♭ grave\u00a0: saxophone ténor, clarinette basse (+14)"), 14},
            {QStringLiteral("Mi♭\u00a0: saxophone alto (+9)"), 9},
            {QStringLiteral("Mi♭ grave\u00a0: saxophone baryton (+21)"), 21},
            {QStringLiteral("Mi♭ aigu\u00a0: petite clarinette (−3)"), -3},
            {QStringLiteral("Fa\u00a0: cor, cor anglais (+7)"), 7},
            {QStringLiteral("octave\u00a0: guitare, voix de ténor en clé de sol (+12)"), 12},
    };
}

ReglagesMicro::ReglagesMicro(QWidget *parent)
    : ReglagesEcoute(parent)
{
    m_entree = new QComboBox(this);
    m_entree->setObjectName(QStringLiteral("entreeMicro"));
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("modeMicro"));
    m_mode->addItem(QStringLiteral("instrument à son fixe"), int(ModeMicro::instrument));
    m_mode->addItem(QStringLiteral("voix"), int(ModeMicro::voix));
    m_transposition = new QComboBox(this);
    m_transposition->setObjectName(QStringLiteral("transpositionMicro"));
    m_testeur = new TesteurMicro(this);

    // The tester's note wraps: a form's spanning row would not give it the height it needs.
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto *formulaire = new QFormLayout;
    formulaire->addRow(QStringLiteral("Entrée\u00a0:"), m_entree);
    formulaire->addRow(QStringLiteral("Micro\u00a0:"), m_mode);
    formulaire->addRow(QStringLiteral("Transposition\u00a0:"), m_transposition);
    colonne->addLayout(formulaire);
    colonne->addWidget(m_testeur);

    for (QComboBox *liste : {m_entree, m_mode, m_transposition}) {
        connect(liste, &QComboBox::currentIndexChanged, this, &ReglagesMicro::Transmettre);
    }
    Charger(Extras{});
}

void ReglagesMicro::Charger(const Extras &extras)
{
    const QSignalBlocker b1(m_entree), b2(m_mode), b3(m_transposition);

    m_entree->clear();
    m_entree->addItem(QStringLiteral("entrée par défaut"), QString());
    for (const EntreeAudio &entree : EntreesAudio()) {
        const QString libelle = entree.parDefaut
                                        ? QStringLiteral("%1 (par défaut)").arg(entree.description)
                                        : entree.description;
        m_entree->addItem(libelle, entree.nom);
    }
    int indice = m_entree->findData(extras.Micro);
    if (indice < 0) {
        // An input that is unplugged now: keep it, so that confirming does not forget it.
        m_entree->addItem(QStringLiteral("%1 (absente)").arg(extras.Micro), extras.Micro);
        indice = m_entree->count() - 1;
    }
    m_entree->setCurrentIndex(indice);

    m_mode->setCurrentIndex(m_mode->findData(int(extras.MicroMode)));

    m_transposition->clear();
    for (const ChoixTransposition &choix : ChoixDeTransposition())
        m_transposition->addItem(choix.libelle, choix.demiTons);
    indice = m_transposition->findData(extras.Transposition);
    if (indice < 0) {
        m_transposition->addItem(QStringLiteral("%1 demi-tons").arg(extras.Transposition),
                                 extras.Transposition);
        indice = m_transposition->count() - 1;
    }
    m_transposition->setCurrentIndex(indice);

    Transmettre();
}

void ReglagesMicro::Appliquer(Extras &extras) const
{
    extras.Micro = m_entree->currentData().toString();
    extras.MicroMode = ModeMicro(m_mode->currentData().toInt());
    extras.Transposition = m_transposition->currentData().toInt();
}

void ReglagesMicro::Transmettre()
{
    Extras extras;
    Appliquer(extras);
    m_testeur->setSource(extras.Micro);
    m_testeur->setMode(extras.MicroMode);
    m_testeur->setTransposition(extras.Transposition);
}

// The module "ecoute": the microphone's settings in "Préférences…".
extern "C" ReglagesEcoute *portelecteur_reglages_micro(QWidget *parent)
{
    static_assert(std::is_same_v<decltype(portelecteur_reglages_micro), FabriqueReglagesMicro>);
    return new ReglagesMicro(parent);
}
