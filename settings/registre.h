#pragma once

#include <QSettings>
#include <QString>

#include <optional>

// Full path of the settings file: Portelecteur/Portelecteur.ini in the user's configuration
// folder ($XDG_CONFIG_HOME, by default ~/.config).
QString CheminDesReglages();

// The per-user settings store: an INI file whose keys (such as "Software\Portelecteur") hold
// named integer and text values. A Registre lives for one load or one save.
class Registre
{
public:
    explicit Registre(const QString &fichier);

    bool KeyExists(const QString &cle) const;
    // With `creer`, the key comes into being with its first value; without, a missing key fails.
    bool OpenKey(const QString &cle, bool creer);
    bool OpenKeyReadOnly(const QString &cle);
    // Writes what changed since the key was opened. False when the file could not be replaced.
    bool CloseKey();

    bool ValueExists(const QString &nom) const;
    // Empty when the value is missing or does not hold that type.
    std::optional<qint32> ReadInteger(const QString &nom) const;
    std::optional<QString> ReadString(const QString &nom) const;
    void WriteInteger(const QString &nom, qint32 valeur);
    void WriteString(const QString &nom, const QString &valeur);

private:
    QString NomComplet(const QString &nom) const;

    QString m_fichier;
    QSettings m_reglages;
    QString m_cle;
    bool m_lectureSeule = true;
    bool m_modifie = false;
};
