#include "settings/registre.h"

#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

#include <algorithm>

namespace {

// The store's key paths use backslashes, QSettings groups use slashes.
QString Groupe(const QString &cle)
{
    QString groupe = cle;
    groupe.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return groupe;
}

// Which file the path names right now, or nothing when there is none.
std::optional<std::pair<dev_t, ino_t>> IdentiteFichier(const QString &fichier)
{
    struct stat etat = {};
    if (::stat(QFile::encodeName(fichier).constData(), &etat) != 0)
        return std::nullopt;
    return std::pair(etat.st_dev, etat.st_ino);
}

} // namespace

QString CheminDesReglages()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Portelecteur/Portelecteur.ini");
}

Registre::Registre(const QString &fichier)
    : m_fichier(fichier)
    , m_reglages(fichier, QSettings::IniFormat)
{
    // The new contents go to a temporary file that then takes the old one's place, so that an
    // interrupted save leaves either the old file or the new one.
    m_reglages.setAtomicSyncRequired(true);
}

bool Registre::KeyExists(const QString &cle) const
{
    const QString prefixe = Groupe(cle) + QLatin1Char('/');
    const QStringList cles = m_reglages.allKeys();
    return std::any_of(cles.cbegin(), cles.cend(), [&prefixe](const QString &c) {
        return c.startsWith(prefixe);
    });
}

bool Registre::OpenKey(const QString &cle, bool creer)
{
    if (!creer && !KeyExists(cle))
        return false;
    m_cle = Groupe(cle);
    m_lectureSeule = false;
    return true;
}

bool Registre::OpenKeyReadOnly(const QString &cle)
{
    if (!KeyExists(cle))
        return false;
    m_cle = Groupe(cle);
    m_lectureSeule = true;
    return true;
}

bool Registre::CloseKey()
{
    m_cle.clear();
    if (!m_modifie)
        return true;
    m_modifie = false;

    // QSettings keeps the first error it met, so junk read from the old file would hide a failed
    // write: a successful save is the one that put a new file in place.
    const auto avant = IdentiteFichier(m_fichier);
    m_reglages.sync();
    const auto apres = IdentiteFichier(m_fichier);
    return m_reglages.status() != QSettings::AccessError && apres && apres != avant;
}

bool Registre::ValueExists(const QString &nom) const
{
    return m_reglages.contains(NomComplet(nom));
}

std::optional<qint32> Registre::ReadInteger(const QString &nom) const
{
    // A file holds every value as text; a value written by this process may still be an int.
    const QVariant valeur = m_reglages.value(NomComplet(nom));
    switch (valeur.typeId()) {
    case QMetaType::Int:
        return valeur.toInt();
    case QMetaType::QString: {
        bool ok = false;
        const qint32 entier = valeur.toString().toInt(&ok, 10);
        return ok ? std::optional(entier) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> Registre::ReadString(const QString &nom) const
{
    // A comma-separated text comes back as a list: not a text of this store.
    const QVariant valeur = m_reglages.value(NomComplet(nom));
    if (valeur.typeId() != QMetaType::QString)
        return std::nullopt;
    return valeur.toString();
}

void Registre::WriteInteger(const QString &nom, qint32 valeur)
{
    if (m_lectureSeule)
        return;
    m_reglages.setValue(NomComplet(nom), valeur);
    m_modifie = true;
}

void Registre::WriteString(const QString &nom, const QString &valeur)
{
    if (m_lectureSeule)
        return;
    m_reglages.setValue(NomComplet(nom), valeur);
    m_modifie = true;
}

QString Registre::NomComplet(const QString &nom) const
{
    return m_cle.isEmpty() ? nom : m_cle + QLatin1Char('/') + nom;
}
