/*
 * Shows a modal question over a list of file paths with unsaved changes and offers Restore,
 * Discard or Later. Restore and Discard store their answer and accept, while Later rejects and
 * leaves the answer at its initial Later. The constructor fills the list and builds the grid, then
 * sizes the box once with FitScreen. FitScreen reads the size hints of the finished layout, so it
 * has to run last.
 */
#include "Restoreform.h"

#include "platform/Dialogflags.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

// The accessible name drops the mnemonic marker, so "&Restore" is read as "Restore". The copy is
// needed because remove changes its string in place.
QPushButton* AddButton(QDialogButtonBox* buttons, const QString& text, QDialogButtonBox::ButtonRole role,
                       const char* name)
{
    QPushButton* button = buttons->addButton(text, role);
    button->setObjectName(QLatin1String(name));
    button->setAccessibleName(QString(text).remove(u'&'));
    return button;
}

// Most of the screen: the window manager's frame and panels keep the rest.
constexpr int ScreenShare = 80; // percent

} // namespace

TRestoreForm::TRestoreForm(const QStringList& paths, QWidget* parent) : QDialog(parent, DialogWindowFlags)
{
    setObjectName(QStringLiteral("RestoreBox"));
    setWindowTitle(QStringLiteral("Restore Unsaved Changes?"));
    setAccessibleName(windowTitle());

    auto* icon = new QLabel(this);
    // The icon takes the style's message-box icon size, so it matches the style's standard
    // question boxes.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);
    auto* intro = new QLabel(QStringLiteral("Lectorn ended without saving the changes to:"), this);
    intro->setObjectName(QStringLiteral("RestoreIntro"));

    FileList = new QListWidget(this);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setAccessibleName(QStringLiteral("Files with unsaved changes"));
    FileList->setSelectionMode(QAbstractItemView::NoSelection);
    FileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FileList->setUniformItemSizes(true);
    FileList->addItems(paths);
    intro->setBuddy(FileList);

    auto* question = new QLabel(QStringLiteral("Restore them? Each file opens with the changes, not yet saved."), this);
    question->setObjectName(QStringLiteral("RestoreQuestion"));
    question->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    // The roles decide where the box places each button for the current style.
    RestoreButton = AddButton(buttons, QStringLiteral("&Restore"), QDialogButtonBox::AcceptRole, "RestoreButton");
    DiscardButton = AddButton(buttons, QStringLiteral("&Discard"), QDialogButtonBox::DestructiveRole, "DiscardButton");
    LaterButton = AddButton(buttons, QStringLiteral("&Later"), QDialogButtonBox::RejectRole, "LaterButton");
    RestoreButton->setDefault(true);
    // Restore and Discard both accept, so the caller tells them apart by Answer() and not by the
    // result of exec.
    connect(RestoreButton, &QPushButton::clicked, this, [this] {
        FAnswer = TAnswer::Restore;
        accept();
    });
    connect(DiscardButton, &QPushButton::clicked, this, [this] {
        FAnswer = TAnswer::Discard;
        accept();
    });
    // Escape and the close button also reject, so all three leave FAnswer at Later.
    connect(LaterButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    // The icon spans rows 0 to 2 of column 0, and the buttons span both columns of row 3.
    layout->addWidget(icon, 0, 0, 3, 1);
    layout->addWidget(intro, 0, 1);
    layout->addWidget(FileList, 1, 1);
    layout->addWidget(question, 2, 1);
    layout->addWidget(buttons, 3, 0, 1, 2);
    // All spare room goes to the list's row and column.
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(1, 1);
    FitScreen();
    RestoreButton->setFocus();
}

void TRestoreForm::FitScreen()
{
    // The box uses the parent's screen, or the primary screen without a parent; 800x600 stands in
    // only when there is no screen at all.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // For example, an available area of 1920x1040 gives a limit of 1536x832.
    const QSize most(room.width() * ScreenShare / 100, room.height() * ScreenShare / 100);
    // The list asks for every path's width and every row's height; it gets
    // that much room only while the box stays within the screen.
    const int rows = std::max(1, FileList->count());
    // The font's line height is the floor for a row, which also covers an empty list.
    const int rowHeight = std::max(FileList->sizeHintForRow(0), FileList->fontMetrics().height());
    const int frame = 2 * FileList->frameWidth();
    // The vertical scroll bar's width is added, so a scroll bar never covers the end of the widest
    // path.
    const QSize wanted(FileList->sizeHintForColumn(0) + frame + FileList->verticalScrollBar()->sizeHint().width(),
                       rows * rowHeight + frame);
    // The list may shrink to half the limit's width and to four rows. With 20 px rows and a 2 px
    // frame, ten paths want 202 px of height but need only 82.
    FileList->setMinimumSize(std::min(wanted.width(), most.width() / 2), std::min(wanted.height(), 4 * rowHeight + frame));
    // chrome is what the rest of the box adds around the list.
    const QSize chrome = sizeHint() - FileList->sizeHint();
    // The width is at least TitleRoom's value and the height at least the minimum hint, and both
    // are capped at the limit. For example, chrome 120 plus 202 gives 322, which is under 832.
    resize(std::min(std::max(chrome.width() + wanted.width(), TitleRoom(this)), most.width()),
           std::min(std::max(chrome.height() + wanted.height(), minimumSizeHint().height()), most.height()));
    // The user may enlarge the box beyond the 80 percent share, but never past the available area.
    setMaximumSize(room.size());
}
