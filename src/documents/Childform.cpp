#include "Childform.h"

#include "Filewatcher.h"
#include "Snapshotstore.h"
#include "Statusmessagepanel.h"
#include "Documenthost.h"
#include "config/Utilwidgets.h"
#include "platform/Exception.h"
#include "editor/Pagedview.h"
#include "editor/Synmemo.h"
#include "editor/highlighters/Synhighlighter.h"
#include "platform/Filedescriptor.h"
#include "platform/Filenames.h"
#include "platform/Textencoding.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QPixmap PadlockPicture()
{
    QPixmap picture(14, 14);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), 1.6));
    painter.drawArc(QRectF(3.5, 1, 7, 8), 0, 180 * 16);
    painter.drawLine(QPointF(3.5, 5), QPointF(3.5, 7));
    painter.drawLine(QPointF(10.5, 5), QPointF(10.5, 7));
    painter.setPen(QColor(120, 90, 0));
    painter.setBrush(QColor(230, 180, 40));
    painter.drawRect(QRectF(1.5, 6.5, 11, 7));
    painter.setPen(QColor(60, 40, 0));
    painter.drawLine(QPointF(7, 9), QPointF(7, 11));
    return picture;
}

// A sunken panel at least `width` pixels wide and wide enough, in its font,
// for its caption with a seven-digit number.
QLabel* StatusPanel(QWidget* parent, int width, const QString& caption)
{
    auto* panel = new QLabel(caption + u'0', parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    const int widest = panel->fontMetrics().horizontalAdvance(caption + QStringLiteral("9999999"));
    panel->setFixedWidth(std::max(width, widest + 2 * panel->frameWidth() + 8));
    return panel;
}

} // namespace

TChildForm::TChildForm(const QString& path, TDocumentHost* host, QWidget* parent)
    : QWidget(parent), FileName(path), FHost(host)
{
    setObjectName(QStringLiteral("ChildForm"));
    setWindowTitle(DisplayFileName(path));
    resize(455, 339);

    SynMemo1 = new TSynMemo(this);
    SynMemo1->setObjectName(QStringLiteral("SynMemo1"));
    // A screen reader names the editor by the file it shows.
    SynMemo1->setAccessibleName(path);
    connect(this, &QWidget::windowTitleChanged, SynMemo1, &QWidget::setAccessibleName);
    SynMemo1->OnStatusChange = [this](int changes) { SynMemo1StatusChange(changes); };

    CreateStatusBar();
    CreatePopupMenu();

    FSnapshotTimer = new QTimer(this);
    FSnapshotTimer->setSingleShot(true);
    connect(FSnapshotTimer, &QTimer::timeout, this, [this] { SnapshotTimerTimer(); });
    connect(SynMemo1, &QsciScintilla::textChanged, this, [this] { ScheduleSnapshot(); });
    connect(SynMemo1, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length, int, int, int, int, int, int) {
                TextEdited(position, type, text, length);
            });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(SynMemo1, 1);
    layout->addWidget(StatusBar1);
}

TChildForm::~TChildForm()
{
    UnregisterChangeNotify();
    // A document that goes with its changes neither saved nor given up (the
    // program ending without asking) keeps them on disk.
    if (!SynMemo1->Modified())
        DropSnapshot();
    else if (FSnapshotId != 0)
        TSnapshotStore::Instance().StopListening(FSnapshotId);
    if (FHost)
        FHost->PostChildChanged();
}

void TChildForm::CreateStatusBar()
{
    StatusBar1 = new QWidget(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(std::max(22, StatusBar1->fontMetrics().height() + 6));

    auto* lockPanel = new QFrame(StatusBar1);
    lockPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lockPanel->setFixedWidth(24);
    LockImage = new QLabel(lockPanel);
    LockImage->setObjectName(QStringLiteral("LockImage"));
    LockImage->setAccessibleName(QStringLiteral("Read-only"));
    LockImage->setPixmap(PadlockPicture());
    LockImage->setFixedSize(14, 14);
    LockImage->hide();
    auto* lockLayout = new QHBoxLayout(lockPanel);
    lockLayout->setContentsMargins(0, 0, 0, 0);
    lockLayout->addWidget(LockImage, 0, Qt::AlignCenter);

    RowPanel = StatusPanel(StatusBar1, 75, QStringLiteral("Row: "));
    RowPanel->setObjectName(QStringLiteral("RowPanel"));
    RowPanel->setAccessibleName(QStringLiteral("Row"));
    ColPanel = StatusPanel(StatusBar1, 75, QStringLiteral("Col: "));
    ColPanel->setObjectName(QStringLiteral("ColPanel"));
    ColPanel->setAccessibleName(QStringLiteral("Col"));
    EncodingPanel = new QToolButton(StatusBar1);
    EncodingPanel->setObjectName(QStringLiteral("EncodingPanel"));
    EncodingPanel->setAccessibleName(QStringLiteral("Encoding and line ends"));
    EncodingPanel->setToolTip(QStringLiteral("Encoding and line ends: click to reopen the file in another encoding"));
    EncodingPanel->setAutoRaise(true);
    EncodingPanel->setFocusPolicy(Qt::NoFocus);
    connect(EncodingPanel, &QToolButton::clicked, this, [this] { ChooseEncodingToReopen(); });
    MessagePanel = new TStatusMessagePanel(StatusBar1);
    MessagePanel->setObjectName(QStringLiteral("MessagePanel"));
    MessagePanel->setAccessibleName(QStringLiteral("Status message"));

    auto* layout = new QHBoxLayout(StatusBar1);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(lockPanel);
    layout->addWidget(RowPanel);
    layout->addWidget(ColPanel);
    layout->addWidget(EncodingPanel);
    layout->addWidget(MessagePanel, 1);
}

void TChildForm::CreatePopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    GoToLine1 = PopupMenu1->addAction(QStringLiteral("Go To Line..."));
    GoToLine1->setObjectName(QStringLiteral("GoToLine1"));
    // Shown beside the item; the key itself belongs to the frame's Search
    // menu, which has it wherever the focus is (two holders of one key would
    // make it ambiguous, and neither would act). A document alone keeps it.
    GoToLine1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_G));
    GoToLine1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (!FHost)
        addAction(GoToLine1);
    ReadOnly1 = PopupMenu1->addAction(QStringLiteral("Read-Only"));
    ReadOnly1->setObjectName(QStringLiteral("ReadOnly1"));
    ReadOnly1->setCheckable(true);
    connect(GoToLine1, &QAction::triggered, this, [this] { GoToLine1Click(); });
    connect(ReadOnly1, &QAction::triggered, this, [this] {
        // The check mark shows the file's attribute, not a toggle of ours.
        ReadOnly1->setChecked(!ReadOnly1->isChecked());
        ReadOnly1Click();
    });
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });

    SynMemo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SynMemo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(SynMemo1->mapToGlobal(at)); });
}

void TChildForm::LoadEditor(TSynCustomHighlighter* highlighter)
{
    if (FHost && highlighter && highlighter == FHost->Dfm()) {
        QByteArray content;
        QString error;
        if (!ReadRegularFile(FileName, content, error))
            throw Exception(error);
        FormFileFormat = TFormFileFormat::Unknown;
        const QByteArray text = FormResourceToText(content, FormFileFormat);
        SynMemo1->LoadFromBytes(text);
        return;
    }
    SynMemo1->LoadFromFile(FileName, FChosenEncoding);
}

bool TChildForm::LoadFile(TSynCustomHighlighter* highlighter, qint64 position)
{
    // Emptying the editor for the file's text is no edit of the user's.
    ForgetSnapshotBase();
    UnregisterChangeNotify();
    ShowStatus(QStringLiteral("Loading file, please wait..."));
    MessagePanel->repaint();
    const QString failure = ReadIntoEditor(highlighter);
    if (!failure.isEmpty()) {
        SynMemo1->Clear();
        SynMemo1->setEnabled(false);
        ShowError(QStringLiteral("File not loaded: ") + failure);
        return false;
    }
    FinishLoad(highlighter, position);
    return true;
}

bool TChildForm::LoadLargeFile(TSynCustomHighlighter* highlighter)
{
    ForgetSnapshotBase();
    UnregisterChangeNotify();
    auto* view = new TPagedView(this);
    view->setObjectName(QStringLiteral("PagedView"));
    view->setAccessibleName(windowTitle());
    view->SetHighlighter(highlighter);
    QString error;
    if (!view->Open(FileName, error)) {
        delete view;
        SynMemo1->setEnabled(false);
        ShowError(QStringLiteral("File not loaded: ") + error);
        return false;
    }
    PagedView = view;
    // The editor stays, empty, disabled and out of sight: what reaches it
    // (focus, the session's caret record) goes to the view or does nothing.
    layout()->replaceWidget(SynMemo1, view);
    // A child added to a shown window stays hidden until shown, and a
    // hidden widget cannot take the focus.
    view->show();
    SynMemo1->Clear();
    SynMemo1->SetHighlighter(highlighter); // empty, but it names the document's language
    SynMemo1->SetReadOnly(true);
    SynMemo1->setEnabled(false);
    SynMemo1->hide();
    SynMemo1->setFocusProxy(view);
    setFocusProxy(view);
    LockImage->show();
    UpdateEncodingPanel();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(PagedView->mapToGlobal(at)); });
    connect(view, &TPagedView::CaretMoved, this, [this] { UpdateCaretPanels(); });
    connect(view, &TPagedView::IndexChanged, this, [this] { ShowLargeFileStatus(); });
    connect(view, &TPagedView::Notice, this, [this](const QString& message) { ShowNotice(message); });
    connect(view, &TPagedView::FindFinished, this, [this](bool found, bool cancelled) {
        if (found || cancelled)
            ShowLargeFileStatus();
        else
            ShowNoMoreMatches();
    });
    UpdateCaretPanels();
    ShowLargeFileStatus();
    if (isVisible())
        view->setFocus();
    return true;
}

void TChildForm::ShowLargeFileStatus()
{
    const QLocale locale;
    const QString lines = locale.toString(qulonglong(PagedView->LineCount()));
    if (PagedView->IndexComplete()) {
        ShowStatus(QStringLiteral("Large file, read-only: %1 lines").arg(lines));
        return;
    }
    const std::uint64_t size = std::max<std::uint64_t>(PagedView->FileSize(), 1);
    const auto percent = int(100 * std::min(PagedView->IndexedBytes(), size) / size);
    ShowStatus(QStringLiteral("Large file, read-only: counting lines, %1 so far (%2 %)").arg(lines).arg(percent));
}

QString TChildForm::ReadIntoEditor(TSynCustomHighlighter* highlighter)
{
    FormFileFormat = TFormFileFormat::Unknown;
    try {
        LoadEditor(highlighter);
        SynMemo1->setEnabled(true);
    } catch (const Exception& error) {
        return error.Message().isEmpty() ? QStringLiteral("unknown error") : error.Message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Not enough memory to load the file");
    }
    return QString();
}

void TChildForm::FinishLoad(TSynCustomHighlighter* highlighter, qint64 position)
{
    RememberFileText(SynMemo1->FileBytesHash());
    SynMemo1->SetHighlighter(highlighter);
    SynMemo1->SetReadOnly(IsFileReadOnly(FileName));
    LockImage->setVisible(SynMemo1->ReadOnly());
    ShowPosition(position);
    UpdateCaretPanels();
    UpdateEncodingPanel();
    RegisterChangeNotify();
    if (SynMemo1->LongLinesBroken())
        ShowNotice(QStringLiteral("Lines longer than %1 bytes are shown broken, without highlighting, and read-only")
                       .arg(TSynMemo::LongLineLimit));
    else
        ShowStatus(QStringLiteral("Ready"));
    ShowWatchRefusal();
    if (SynMemo1->isEnabled() && isVisible())
        SynMemo1->setFocus();
}

void TChildForm::ShowPosition(qint64 position)
{
    // A position counts characters of a loaded text; a large file is not
    // decoded as a whole to count them, and opens at its top.
    if (PagedView)
        return;
    if (position < 0) {
        MarkedLine = -1;
    } else {
        SynMemo1->SetSelStart(position);
        MarkedLine = SynMemo1->CaretY();
        SynMemo1->CenterCaretLine();
    }
    RepaintMarkedLine();
}

void TChildForm::RepaintMarkedLine()
{
    bool special = false;
    TColor foreground = clNone;
    TColor background = clNone;
    SynMemo1SpecialLineColors(MarkedLine, special, foreground, background);
    SynMemo1->SetSpecialLine(special ? MarkedLine : -1, foreground, background);
}

void TChildForm::SynMemo1SpecialLineColors(int line, bool& special, TColor& foreground, TColor& background) const
{
    special = MarkedLine != -1 && line == MarkedLine;
    if (special) {
        foreground = clWhite;
        background = clMaroon;
    }
}

void TChildForm::UpdateCaretPanels()
{
    if (PagedView) {
        RowPanel->setText(QStringLiteral("Row: %1").arg(qulonglong(PagedView->Caret().Line + 1)));
        ColPanel->setText(QStringLiteral("Col: %1").arg(qulonglong(PagedView->CaretColumn())));
        return;
    }
    const TBufferCoord caret = SynMemo1->CaretXY();
    RowPanel->setText(QStringLiteral("Row: %1").arg(caret.Line));
    ColPanel->setText(QStringLiteral("Col: %1").arg(caret.Char));
}

void TChildForm::SetStatus(const QString& text, TColor backColor, bool bold, TColor textColor)
{
    StatusBackColor = backColor;
    StatusBold = bold;
    StatusTextColor = textColor;
    MessagePanel->SetMessage(text, backColor, bold, textColor);
}

void TChildForm::ShowStatus(const QString& text)
{
    SetStatus(text, clBtnFace, false, clBtnText);
}

void TChildForm::ShowError(const QString& text)
{
    SetStatus(text, clRed, true, clWhite);
}

void TChildForm::ShowNotice(const QString& text)
{
    SetStatus(text, clYellow, false, clBlack);
}

QString TChildForm::StatusText() const
{
    return MessagePanel->Text();
}

void TChildForm::SynMemo1StatusChange(int changes)
{
    if (changes & (scCaretX | scCaretY)) {
        ShowPosition(-1);
        ShowStatus(QString());
        UpdateCaretPanels();
    }
    if ((changes & scModified) && FHost)
        FHost->DocumentModified();
    if (changes & scReadOnly) {
        const bool readOnly = SynMemo1->ReadOnly();
        ReadOnly1->setChecked(readOnly);
        LockImage->setVisible(readOnly);
        ShowNotice(readOnly ? QStringLiteral("File is now Read-Only") : QStringLiteral("File is now Writable"));
    }
}

void TChildForm::PopupMenu1Popup()
{
    ReadOnly1->setChecked(IsFileReadOnly(FileName));
    // The large-file view is read-only whatever the file's attribute.
    ReadOnly1->setVisible(!PagedView);
}

bool TChildForm::QuerySave()
{
    if (!SynMemo1->Modified())
        return true;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Save Changes?"),
                    QStringLiteral("The file has been modified:\n\n%1\n\nSave the changes?").arg(FileName),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, window());
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Save();
    case QMessageBox::No:
        SynMemo1->SetModified(false);
        return true;
    default:
        return false;
    }
}

void TChildForm::closeEvent(QCloseEvent* event)
{
    if (QuerySave())
        event->accept();
    else
        event->ignore();
}

void TChildForm::ScheduleSnapshot()
{
    if (!FUnkeptSince.isValid())
        FUnkeptSince.start();
    const qint64 left = std::max<qint64>(0, SnapshotTiming.LongestMilliseconds - FUnkeptSince.elapsed());
    FSnapshotTimer->start(static_cast<int>(std::min<qint64>(SnapshotTiming.QuietMilliseconds, left)));
}

void TChildForm::SnapshotTimerTimer()
{
    if (SynMemo1->Modified() && SynMemo1->isEnabled())
        WriteSnapshot();
    else
        DropSnapshot();
}

int TChildForm::SnapshotId()
{
    if (FSnapshotId == 0) {
        TSnapshotStore& store = TSnapshotStore::Instance();
        FSnapshotId = store.NewId();
        store.Listen(
            FSnapshotId, [this](const QString& error) { SnapshotWritten(error); },
            [this] {
                // The file changed since it held the text: the text itself
                // must be copied.
                ForgetSnapshotBase();
                WriteSnapshot();
            });
    }
    return FSnapshotId;
}

void TChildForm::RememberFileText(std::uint64_t hash)
{
    FJournalRunning = false;
    FFileHoldsText = true;
    FFileTextHash = hash;
}

bool TChildForm::JournalFits() const
{
    return KnownEncodingName(SynMemo1->Encoding()) == Utf8Encoding;
}

void TChildForm::ForgetSnapshotBase()
{
    FJournalRunning = false;
    FFileHoldsText = false;
}

void TChildForm::TextEdited(int position, int modificationType, const char* text, int length)
{
    const bool inserted = (modificationType & QsciScintillaBase::SC_MOD_INSERTTEXT) != 0;
    if (!inserted && (modificationType & QsciScintillaBase::SC_MOD_DELETETEXT) == 0)
        return;
    if (!SynMemo1->isEnabled())
        return;
    const qsizetype mark = ByteOrderMarkBytes(SynMemo1->ByteOrderMark()).size();
    if (!JournalFits()) {
        // Positions in the editor's UTF-8 are not positions in the file's
        // bytes: such a text is kept by whole copies.
        FJournalRunning = false;
        return;
    }
    if (!FJournalRunning && FFileHoldsText) {
        // The first change since the file held the text: the store copies
        // the file, and the journal follows from it.
        FJournalRunning = true;
        FJournalMark = mark;
        TSnapshotStore::Instance().Begin(SnapshotId(), EncodeFileName(FileName),
                                         {EncodeFileName(FileName), FFileTextHash});
    }
    if (!FJournalRunning)
        return;
    if (mark != FJournalMark) {
        // The positions would no longer count from where the journal's do.
        ForgetSnapshotBase();
        return;
    }
    TSnapshotStore::Instance().Append(FSnapshotId, mark + position, inserted ? 0 : length,
                                      inserted ? QByteArrayView(text, length) : QByteArrayView());
}

void TChildForm::WriteSnapshot()
{
    FSnapshotTimer->stop();
    FUnkeptSince.invalidate();
    if (!SynMemo1->Modified() || FJournalRunning)
        return;
    // The one copy of the text, as the file's bytes that Save would write
    // (the byte-order mark too): the store writes it on its own thread, and
    // the edits after it go to its journal.
    TSnapshotStore::Instance().Write(SnapshotId(), EncodeFileName(FileName), SynMemo1->GetFileBytes());
    FJournalRunning = JournalFits();
    FJournalMark = ByteOrderMarkBytes(SynMemo1->ByteOrderMark()).size();
}

void TChildForm::AdoptSnapshot(const TSnapshot& snapshot)
{
    FSnapshotTimer->stop();
    FUnkeptSince.invalidate();
    TSnapshotStore::Instance().Adopt(SnapshotId(), snapshot);
    // The adopted file holds the text the document now shows.
    FFileHoldsText = false;
    FJournalRunning = JournalFits();
    FJournalMark = ByteOrderMarkBytes(SynMemo1->ByteOrderMark()).size();
}

void TChildForm::SnapshotWritten(const QString& error)
{
    if (error.isEmpty()) {
        FToldSnapshotFailed = false;
        return;
    }
    // The snapshot lacks what was queued since: the next write is whole.
    ForgetSnapshotBase();
    // The keys whose edit failed to be kept may not have moved the caret in
    // the status bar yet; that would empty the notice as soon as it shows.
    SynMemo1->CheckCaretChange();
    if (!FToldSnapshotFailed)
        ShowNotice(QStringLiteral("Unsaved changes cannot be kept in %1: %2")
                       .arg(TSnapshotStore::Instance().Folder(), error));
    FToldSnapshotFailed = true;
    // Changes since then schedule a write of their own; without them the
    // same text is tried again.
    if (!FSnapshotTimer->isActive())
        FSnapshotTimer->start(SnapshotTiming.RetryMilliseconds);
}

void TChildForm::DropSnapshot()
{
    FSnapshotTimer->stop();
    FUnkeptSince.invalidate();
    // An unmodified text is the file's again, if the file held it before.
    FJournalRunning = false;
    if (FSnapshotId == 0)
        return;
    TSnapshotStore::Instance().Remove(FSnapshotId);
    FSnapshotId = 0;
    FToldSnapshotFailed = false;
}

void TChildForm::RestoreText(const QByteArray& text)
{
    // Its snapshot is the one it comes from (AdoptSnapshot), not a journal
    // of this replacement.
    ForgetSnapshotBase();
    // The restored bytes are the user's own text, shown as they are.
    const bool readOnly = SynMemo1->LongLinesBroken() ? IsFileReadOnly(FileName) : SynMemo1->isReadOnly();
    SynMemo1->ForgetBrokenLines();
    SynMemo1->setReadOnly(false);
    SynMemo1->ReplaceWithFileBytes(text);
    SynMemo1->setReadOnly(readOnly);
    UpdateCaretPanels();
}
