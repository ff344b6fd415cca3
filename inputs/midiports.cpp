/*
 * Cleans, sorts and matches the names of MIDI ports so that a chosen keyboard is found again
 * although its system has renumbered it. ChoisirPort relies on the other two name functions:
 * EstPortSysteme when no name is wanted, NomSansNumeros when the exact name is not listed.
 */
#include "inputs/midiports.h"

#include <QRegularExpression>

QString NomSansNumeros(const QString &nom)
{
    static const QRegularExpression numerosAlsa(QStringLiteral("\\s+\\d+:\\d+$"));
    // Not tied to the end, unlike the ALSA pattern: "a2j:Clavier [20] (capture)" becomes
    // "a2j:Clavier (capture)".
    static const QRegularExpression numeroA2j(QStringLiteral("\\s*\\[\\d+\\]"));
    QString sans = nom;
    sans.remove(numerosAlsa);
    sans.remove(numeroA2j);
    return sans;
}

bool EstPortSysteme(const QString &nom)
{
    // The client is compared whole, so "System:Timer 0:0" is refused but a client merely starting
    // with "System" is not.
    const QString client = nom.section(QLatin1Char(':'), 0, 0);
    return client.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0
           || nom.contains(QLatin1String("Through"), Qt::CaseInsensitive);
}

qsizetype ChoisirPort(const QList<PortMidi> &ports, const QString &voulu)
{
    if (voulu.isEmpty()) {
        for (qsizetype i = 0; i < ports.size(); ++i) {
            if (!EstPortSysteme(ports[i].nom))
                return i;
        }
        return -1;
    }
    for (qsizetype i = 0; i < ports.size(); ++i) {
        if (ports[i].nom == voulu)
            return i;
    }
    // Only after the exact pass has failed: of two like keyboards at 20:0 and 24:0, the one named
    // exactly must win. Here the first listed wins.
    const QString sansNumeros = NomSansNumeros(voulu);
    for (qsizetype i = 0; i < ports.size(); ++i) {
        if (NomSansNumeros(ports[i].nom) == sansNumeros)
            return i;
    }
    return -1;
}

QString MessageDesEntrees(bool systemePresent, qsizetype nombreDePorts)
{
    // Tested first, because having no system also means zero ports.
    if (!systemePresent)
        return QStringLiteral(
                "Aucun système MIDI sur cet ordinateur (ni séquenceur ALSA, ni "
                "serveur JACK)\u00a0: le clavier MIDI ne peut pas répondre, les autres "
                "façons de répondre restent possibles.");
    if (nombreDePorts == 0)
        return QStringLiteral("Aucune entrée MIDI trouvée\u00a0: branchez le clavier, puis rouvrez "
                              "les préférences.");
    return {};
}
