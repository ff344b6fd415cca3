#pragma once

class QString;
class QWidget;

// Shows the program's one-button messages. Tests put a recorder in its place, so that no modal
// loop runs.
class PresentateurMessages
{
public:
    virtual ~PresentateurMessages();
    virtual void Afficher(QWidget *parent, const QString &message) = 0;
};

// A modal message box with one button, captioned with the program's name.
class PresentateurBoiteModale : public PresentateurMessages
{
public:
    void Afficher(QWidget *parent, const QString &message) override;
};

PresentateurMessages &PresentateurParDefaut();
