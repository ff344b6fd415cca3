#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TAproposfrm;
}

// The version text painted by the About box, set just before it is shown.
extern QString ChaineVersion;

// "Version : " and the first three numbers of the program's version; the build stays hidden.
QString TexteVersion();

// The About box: it paints its texts itself, at fixed places.
class TAproposfrm : public QDialog
{
    Q_OBJECT

public:
    explicit TAproposfrm(QWidget *parent = nullptr);
    ~TAproposfrm() override;

protected:
    void paintEvent(QPaintEvent *event) override; // FormPaint

private:
    void BtOkClick();

    std::unique_ptr<Ui::TAproposfrm> ui;
};

// Shows a fresh About box modally over `parent` and destroys it once closed.
void MontrerApropos(QWidget *parent);
