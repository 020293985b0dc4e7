#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;

// "v" and the four parts of a dotted version ("2.0.0.15" -> "v2.0.0.15"),
// each an unsigned 16-bit decimal; missing parts count as 0. Anything else
// gives "v?.?.?.?".
QString FormatVersion(const QString& version);

// "About Lectorn": the logo, the build's version and two links, the project's
// home page and an address to write to, opened by the desktop. The build
// decides both addresses; a link without one is not shown.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    TAboutForm(QWidget* parent, const QString& homePage, const QString& mailAddress, const QString& version);

    QFrame* Panel1;
    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* VersionLabel;
    QPushButton* BitBtn1;

    // How a link is opened; the desktop's handler unless replaced.
    std::function<void(const QUrl&)> OpenUrl;

    void Label1Click();
    void Label2Click();

private:
    QString FHomePage;
    QString FMailAddress;
};
