/*
 * Builds the about dialog: a logo drawn from an SVG resource, the product name, two link labels,
 * the formatted version and an OK button. The constructor registers the icon resources before
 * rendering the logo, sizes the logo from the font's line height, and lays everything out at a
 * fixed size. A link is hidden when its address is empty. A click never uses the link's own
 * target: Label1Click and Label2Click build a URL from the stored address and pass it to the
 * replaceable OpenUrl function.
 */
#include "About.h"

#include "config/Utilwidgets.h"
#include "platform/Dialogflags.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>

// The icons live in a static library, whose resources are not registered
// until asked for (and Q_INIT_RESOURCE cannot stand inside a namespace).
static void InitIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

// The program's icon drawn at `side` pixels, sharp on the screen's scale.
QPixmap Logo(int side, qreal pixelRatio)
{
    // The pixmap holds device pixels, while the device pixel ratio makes it lay out in logical
    // ones. For example, side 64 at ratio 1.5 gives a 96×96 pixmap that occupies 64×64 on screen.
    QPixmap pixmap(QSize(side, side) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    // A new QPixmap's contents are undefined, so it is cleared first; otherwise areas the SVG
    // leaves uncovered would show leftover data.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/icons/lectorn.svg"));
    QPainter painter(&pixmap);
    // The target rectangle is in logical pixels; the painter scales it by the pixmap's ratio.
    renderer.render(&painter, QRectF(0, 0, side, side));
    return pixmap;
}

// Every link targets "#", so the text passed with linkActivated carries no address; the click
// handlers use the stored one instead. Escaping the shown text makes an address containing & or <
// display literally. Hiding the label when the text is empty means that an address the build
// leaves empty produces no link.
QLabel* LinkLabel(const char* objectName, const QString& shown, const QString& accessibleName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    NameControl(label, objectName, accessibleName);
    label->setText(QStringLiteral("<a href=\"#\" style=\"color: blue;\">%1</a>").arg(shown.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // StrongFocus lets Tab reach the label, and the keyboard interaction flag lets the focused
    // link be activated from the keyboard.
    label->setFocusPolicy(Qt::StrongFocus);
    label->setCursor(Qt::PointingHandCursor);
    label->setAlignment(Qt::AlignCenter);
    label->setVisible(!shown.isEmpty());
    return label;
}

} // namespace

QString FormatVersion(const QString& version)
{
    const QString unknown = QStringLiteral("v?.?.?.?");
    const QStringList parts = version.split(u'.');
    if (parts.size() > 4)
        return unknown;
    QStringList numbers;
    for (const QString& part : parts) {
        bool ok = false;
        // The ok flag still matters after the digit test: a string of digits too large for a uint
        // passes that test but fails here.
        const uint value = part.toUInt(&ok);
        // Plain decimal digits only: no sign, no blanks, no hexadecimal.
        const bool digits = !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); });
        if (!ok || !digits || value > 0xFFFF)
            return unknown;
        numbers << QString::number(value);
    }
    while (numbers.size() < 4)
        numbers << QStringLiteral("0");
    return u'v' + numbers.join(u'.');
}

TAboutForm::TAboutForm(QWidget* parent)
    : TAboutForm(parent, QStringLiteral(LECTORN_HOMEPAGE), QStringLiteral(LECTORN_MAIL),
                 QStringLiteral(LECTORN_VERSION))
{
}

TAboutForm::TAboutForm(QWidget* parent, const QString& homePage, const QString& mailAddress, const QString& version)
    : QDialog(parent), OpenUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }), FHomePage(homePage),
      FMailAddress(mailAddress)
{
    InitIconResources();
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About Lectorn"));
    setWindowFlags(DialogWindowFlags);

    Panel1 = new QFrame(this);
    NameControl(Panel1, "Panel1", QStringLiteral("Lectorn"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Image1 = new QLabel(Panel1);
    NameControl(Image1, "Image1", QStringLiteral("Lectorn logo"));
    // The logo scales with the font. A line height of 16 pixels gives a 64-pixel logo.
    const int side = fontMetrics().height() * 4;
    Image1->setPixmap(Logo(side, devicePixelRatioF()));
    Image1->setAlignment(Qt::AlignCenter);
    auto* name = new QLabel(QStringLiteral("Lectorn"), Panel1);
    NameControl(name, "ProductLabel", QStringLiteral("Lectorn"));
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.5);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    Label1 = LinkLabel("Label1", FHomePage, QStringLiteral("Home page %1").arg(FHomePage), Panel1);
    Label2 = LinkLabel("Label2", FMailAddress, QStringLiteral("Write to %1").arg(FMailAddress), Panel1);
    // The version label belongs to the dialog, not the panel, because it sits in the bottom row
    // beside the OK button.
    VersionLabel = new QLabel(FormatVersion(version), this);
    NameControl(VersionLabel, "VersionLabel", QStringLiteral("Version"));
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    NameControl(BitBtn1, "BitBtn1", QStringLiteral("OK"));
    BitBtn1->setDefault(true);

    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(15, 10, 15, 10);
    panel->addWidget(Image1);
    panel->addWidget(name);
    panel->addWidget(Label1);
    panel->addWidget(Label2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(VersionLabel);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(Panel1);
    layout->addLayout(bottom);
    // Wide enough that the window manager never cuts the caption.
    Panel1->setMinimumWidth(TitleRoom(this) - 10);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(Label1, Label2);
    setTabOrder(Label2, BitBtn1);

    connect(Label1, &QLabel::linkActivated, this, &TAboutForm::Label1Click);
    connect(Label2, &QLabel::linkActivated, this, &TAboutForm::Label2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    // Focus starts on OK, so a key pressed as the dialog opens does not activate a link.
    BitBtn1->setFocus();
}

void TAboutForm::Label1Click()
{
    // fromUserInput gives a bare host name a web scheme and keeps a full URL as it is.
    OpenUrl(QUrl::fromUserInput(FHomePage));
}

void TAboutForm::Label2Click()
{
    // The mail address is appended unchanged after the scheme.
    OpenUrl(QUrl(QStringLiteral("mailto:") + FMailAddress));
}
