/*
 * Runs a microphone test with a level meter and a line of text for the note heard. Tester switches
 * between Demarrer, which opens the input with the stored settings, and Arreter, which closes it
 * and puts the controls back at rest. Whether a test is running is read from the input itself, not
 * from a flag, and its signals feed the meter and the text. A setter that changes a value during a
 * test closes and reopens the input.
 */
#include "ui/microtesteur.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The meter shows the last 60 dB below full scale.
constexpr int PlageDuNiveau = 60;

QString TexteAuRepos()
{
    return QStringLiteral("Appuyez sur «\u00a0Tester\u00a0», puis jouez ou chantez une note.");
}

// "La4", "Do♯4": what a sounding or written MIDI number is called.
QString NomDeMidi(int midi)
{
    // Named through TexteDeReponse, as an answer of the kind sansNom, rather than by a second
    // table of names here.
    Reponse r;
    r.genre = Reponse::Genre::sansNom;
    r.valeur = qint16(midi);
    return TexteDeReponse(r);
}

} // namespace

TesteurMicro::TesteurMicro(QWidget *parent)
    : QWidget(parent)
{
    m_niveau = new QProgressBar(this);
    m_niveau->setObjectName(QStringLiteral("niveauMicro"));
    m_niveau->setRange(0, PlageDuNiveau);
    m_niveau->setValue(0);
    m_niveau->setTextVisible(false);
    m_niveau->setAccessibleName(QStringLiteral("Niveau du micro"));

    m_bouton = new QPushButton(QStringLiteral("Tester"), this);
    m_bouton->setObjectName(QStringLiteral("testerMicro"));
    // A click flips the checked state before Tester runs. Demarrer and Arreter therefore set it
    // themselves, so that a failed start does not leave the button pressed.
    m_bouton->setCheckable(true);

    m_note = new QLabel(TexteAuRepos(), this);
    m_note->setObjectName(QStringLiteral("noteMicro"));
    m_note->setWordWrap(true);

    auto *ligne = new QHBoxLayout;
    ligne->addWidget(m_niveau, 1);
    ligne->addWidget(m_bouton);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addLayout(ligne);
    colonne->addWidget(m_note);

    connect(m_bouton, &QPushButton::clicked, this, &TesteurMicro::Tester);
    // Decibels below full scale become steps of the bar: -20 gives 40, 0 gives 60, and -60 or less
    // gives 0.
    connect(&m_entree, &EntreeMicro::niveau, this, [this](float decibels) {
        m_niveau->setValue(
                std::clamp(int(std::lround(decibels)) + PlageDuNiveau, 0, PlageDuNiveau));
    });
    connect(&m_entree, &EntreeMicro::entendue, this, [this](const NoteEntendue &note) {
        m_note->setText(TexteDeNote(note, m_transposition));
    });
    connect(&m_entree, &EntreeMicro::perdue, this, [this](const QString &message) {
        Arreter(message);
    });
}

TesteurMicro::~TesteurMicro() = default;

QString TesteurMicro::TexteDeNote(const NoteEntendue &note, int transposition)
{
    const int ecrit = MidiEcrit(note.midi, transposition);
    const QString cents
            = QStringLiteral("%1\u00a0cents").arg(TexteDeCents(int(std::lround(note.ecartCents))));
    // Tested first: an uncertain note is given by its nearest written name alone, even when a
    // transposition is set.
    if (note.entreDeuxNotes)
        return QStringLiteral("entre deux notes (près de %1, %2)").arg(NomDeMidi(ecrit), cents);
    if (transposition == 0)
        return QStringLiteral("%1 (%2)").arg(NomDeMidi(ecrit), cents);
    return QStringLiteral("%1 (son réel\u00a0: %2, %3)")
            .arg(NomDeMidi(ecrit), NomDeMidi(note.midi), cents);
}

QString TesteurMicro::TexteAffiche() const
{
    return m_note->text();
}

// The settings panel sends all its values at each change, so this test, repeated in each setter,
// is what spares a running test needless restarts.
void TesteurMicro::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    Relancer();
}

void TesteurMicro::setMode(ModeMicro mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Relancer();
}

void TesteurMicro::setTransposition(int demiTons)
{
    if (demiTons == m_transposition)
        return;
    m_transposition = demiTons;
    Relancer();
}

void TesteurMicro::setDiapason(int hertz)
{
    if (hertz == m_diapason)
        return;
    m_diapason = hertz;
    Relancer();
}

void TesteurMicro::setJustesse(JustesseExigee justesse)
{
    if (justesse == m_justesse)
        return;
    m_justesse = justesse;
    Relancer();
}

void TesteurMicro::Tester()
{
    if (EnTest())
        Arreter(TexteAuRepos());
    else
        Demarrer();
}

// Extras serves here only to carry three settings to ReglagesDe; its other fields keep their
// defaults. A failed opening goes through Arreter, so the button is released and the error takes
// the place of the note.
void TesteurMicro::Demarrer()
{
    QString erreur;
    Extras extras;
    extras.MicroMode = m_mode;
    extras.DiapasonLa = m_diapason;
    extras.Justesse = m_justesse;
    if (!m_entree.Ouvrir(m_source, ReglagesDe(extras), m_transposition, &erreur)) {
        Arreter(erreur);
        return;
    }
    m_bouton->setChecked(true);
    m_bouton->setText(QStringLiteral("Arrêter"));
    m_note->setText(QStringLiteral("Jouez ou chantez une note…"));
}

void TesteurMicro::Arreter(const QString &texte)
{
    m_entree.Fermer();
    m_bouton->setChecked(false);
    m_bouton->setText(QStringLiteral("Tester"));
    m_niveau->setValue(0);
    m_note->setText(texte);
}

// With no test running, the new value just waits for the next Demarrer. If reopening fails, the
// test ends with the error shown.
void TesteurMicro::Relancer()
{
    if (EnTest()) {
        m_entree.Fermer();
        Demarrer();
    }
}

// Hiding the widget gives the microphone back. With no test running the text is left alone, so an
// error message stays.
void TesteurMicro::hideEvent(QHideEvent *event)
{
    if (EnTest())
        Arreter(TexteAuRepos());
    QWidget::hideEvent(event);
}
