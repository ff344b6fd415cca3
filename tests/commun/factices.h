#pragma once

#include "engine/aleatoire.h"
#include "engine/images.h"
#include "sound/lecteurson.h"

#include <QColor>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <deque>

// Hands out the numbers it was given, in order, then `parDefaut` (kept within 0 to n - 1).
class GenerateurScripte : public GenerateurAleatoire
{
public:
    explicit GenerateurScripte(std::deque<int> suite = {}, int parDefaut = 0)
        : m_suite(std::move(suite))
        , m_parDefaut(parDefaut)
    {}

    void Ajouter(std::initializer_list<int> nombres) { m_suite.insert(m_suite.end(), nombres); }

    int Tirer(int n) override
    {
        ++tirages;
        int v = m_parDefaut;
        if (!m_suite.empty()) {
            v = m_suite.front();
            m_suite.pop_front();
        }
        return n < 1 ? 0 : std::clamp(v, 0, n - 1);
    }

    int tirages = 0;

private:
    std::deque<int> m_suite;
    int m_parDefaut = 0;
};

// Records every sound it is asked to play; can be told to fail like a missing player.
class LecteurFactice : public LecteurDeSon
{
public:
    void MyPlaySound(const QString &szSoundFilename) override
    {
        joues << szSoundFilename;
        if (echoue)
            throw ErreurSon{message};
    }

    QStringList joues;
    QString message = QStringLiteral("The play command  does not work on your system");
    bool echoue = false;
};

// A solid, fully opaque picture that shows exactly where a holder was drawn.
inline QImage ImageUnie(int largeur, int hauteur, QColor couleur)
{
    QImage image(largeur, hauteur, QImage::Format_ARGB32_Premultiplied);
    image.fill(couleur);
    return image;
}
