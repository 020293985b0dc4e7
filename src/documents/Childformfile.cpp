// The document window's dealings with the file on disk: saving, the
// read-only attribute, and the watch that asks to reload when another
// program changes the file.
#include "Childform.h"

#include "Filewatcher.h"
#include "Reloadquestionbox.h"
#include "Snapshotstore.h"
#include "platform/Contenthash.h"
#include "Statusmessagepanel.h"
#include "Documenthost.h"
#include "Encodingchoiceform.h"
#include "platform/Exception.h"
#include "platform/Formconvert.h"
#include "platform/Safewrite.h"
#include "editor/Synmemo.h"
#include "platform/Filedescriptor.h"
#include "platform/Filenames.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QToolButton>

#include <cerrno>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto GoneNotice = "The file no longer exists; Save writes the text back to it";

// The extension with its dot, as the file name ends; empty when it has none.
QString Extension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString UnencodableMessage(const TSynMemo::TUnencodable& failure, const QByteArray& encoding)
{
    const QString where = QStringLiteral("line %1, column %2").arg(failure.Place.Line).arg(failure.Place.Char);
    if (failure.Character == 0)
        return QStringLiteral("File not saved: the bytes at %1 belong to the file's own encoding and cannot be written in %2")
            .arg(where, ShortEncodingName(encoding, TByteOrderMark::None));
    return QStringLiteral("File not saved: %1 cannot hold the character U+%2 at %3")
        .arg(ShortEncodingName(encoding, TByteOrderMark::None))
        .arg(uint(failure.Character), 4, 16, QLatin1Char('0'))
        .arg(where);
}

void ShowFileError(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QStringLiteral("File Error"), text);
}

} // namespace

bool IsFileReadOnly(const QString& path)
{
    const QByteArray name = EncodeFileName(path);
    struct stat info {};
    return ::stat(name.constData(), &info) == 0 && ::access(name.constData(), W_OK) != 0;
}

bool IsFileGone(const QString& path)
{
    struct stat info {};
    return ::stat(EncodeFileName(path).constData(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool SetFileReadOnly(const QString& path, bool readOnly)
{
    const QByteArray name = EncodeFileName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return false;
    if (IsFileReadOnly(path) == readOnly)
        return true;
    const mode_t oldMode = info.st_mode & 07777;
    const mode_t mode = readOnly ? oldMode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH) : oldMode | S_IWUSR;
    if (::chmod(name.constData(), mode) != 0)
        return false;
    if (IsFileReadOnly(path) == readOnly)
        return true;
    // The bits changed but not what they mean for this user (root may write
    // anything; a file system mounted read-only refuses everyone): a failure
    // leaves the file as it was.
    ::chmod(name.constData(), oldMode);
    return false;
}

bool TChildForm::Save()
{
    return SaveToPath(FileName, false);
}

bool TChildForm::SaveAs(const QString& path)
{
    return SaveToPath(path, true);
}

bool TChildForm::SaveToPath(const QString& path, bool saveAs)
{
    return SaveToPath(path, saveAs, std::nullopt);
}

bool TChildForm::SaveToPath(const QString& path, bool saveAs, const std::optional<TTargetEncoding>& target)
{
    // A large file is shown from the disk; the editor behind the view is
    // empty, and writing it would destroy the file.
    if (PagedView) {
        ShowError(QStringLiteral("File not saved: a large file is shown read-only"));
        return false;
    }
    // A document whose (re)load failed shows nothing; writing that nothing
    // would only destroy the file.
    if (!SynMemo1->isEnabled()) {
        ShowError(QStringLiteral("File not saved: The file is not loaded"));
        return false;
    }

    // The broken long lines are not the file's text.
    if (SynMemo1->LongLinesBroken()) {
        ShowError(QStringLiteral("File not saved: its long lines are shown broken"));
        return false;
    }

    // The bytes are made before anything is asked or touched: a character
    // the encoding cannot hold refuses the save.
    const QByteArray encoding = target ? target->Name : SynMemo1->Encoding();
    const TByteOrderMark mark = target ? target->Mark : SynMemo1->ByteOrderMark();
    TSynMemo::TUnencodable unencodable;
    const std::optional<QByteArray> bytes = SynMemo1->EncodeFileBytes(encoding, mark, unencodable);
    if (!bytes) {
        ShowError(UnencodableMessage(unencodable, encoding));
        return false;
    }

    bool attributeRemoved = false;
    if (IsFileReadOnly(path)) {
        QMessageBox question(QMessageBox::Question, QStringLiteral("Save Changes?"),
                             QStringLiteral("The file on disk is read-only:\n\n%1\n\nSave the file anyway?").arg(path),
                             QMessageBox::Yes | QMessageBox::No, window());
        if (question.exec() != QMessageBox::Yes)
            return false;
        UnregisterChangeNotify();
        if (!SetFileReadOnly(path, false)) {
            const QString message = QStringLiteral("Could not remove the read-only attribute");
            ShowError(message);
            ShowFileError(window(), message);
            RegisterChangeNotify();
            return false;
        }
        attributeRemoved = true;
    }

    ShowStatus(QStringLiteral("Saving file, please wait..."));
    MessagePanel->repaint();
    UnregisterChangeNotify();

    const bool formFile = FHost && SynMemo1->Highlighter() && SynMemo1->Highlighter() == FHost->Dfm();
    QString failure;
    std::uint64_t savedHash = 0;
    try {
        savedHash = TContentHash::Of(*bytes);
        // Saved in the notation it came in. A form text that does not
        // convert fails here, before the file is touched.
        WriteFileSafely(path, formFile ? FormTextToFormat(*bytes, FormFileFormat) : *bytes);
    } catch (const Exception& error) {
        failure = error.Message();
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("Not enough memory to save the file");
    }
    if (!failure.isNull()) {
        if (attributeRemoved)
            SetFileReadOnly(path, true);
        SynMemo1->SetReadOnly(IsFileReadOnly(FileName));
        RegisterChangeNotify();
        ShowError(QStringLiteral("File not saved: ") + failure);
        return false;
    }
    // A text saved under a form file's name was converted to a binary form
    // resource above; from now on it is kept as text.
    if (formFile && FormFileFormat == TFormFileFormat::Unknown)
        FormFileFormat = TFormFileFormat::Text;

    if (target) {
        SynMemo1->SetFileEncoding(target->Name, target->Mark);
        FChosenEncoding = target->Name;
        UpdateEncodingPanel();
    }
    const bool attributeLost = attributeRemoved && !SetFileReadOnly(path, true);
    SynMemo1->SetModified(false);
    DropSnapshot();
    // A form file's text is not its bytes: such a base never matches and
    // the snapshot copies the text instead.
    RememberFileText(savedHash);
    SynMemo1->SetReadOnly(IsFileReadOnly(path));

    if (saveAs) {
        const QString oldFileName = FileName;
        FileName = path;
        setWindowTitle(DisplayFileName(path));
        if (FHost && Extension(oldFileName).compare(Extension(path), Qt::CaseInsensitive) != 0)
            SynMemo1->SetHighlighter(FHost->PickHighlighter(path));
    }

    RegisterChangeNotify();
    if (attributeLost)
        ShowNotice(QStringLiteral("File saved, but cannot set read-only attribute"));
    else
        ShowStatus(QStringLiteral("File saved successfully"));
    ShowWatchRefusal();
    return true;
}

void TChildForm::RegisterChangeNotify()
{
    UnregisterChangeNotify();
    if (FileName.isEmpty())
        return;
    TFileWatcher::TRefusal refusal = TFileWatcher::TRefusal::None;
    FWatcher = TFileWatcher::Create(FileName, &refusal);
    FWatchesRanOut = refusal == TFileWatcher::TRefusal::NoWatchesLeft;
    if (!FWatcher)
        return;
    // Posted, so the question never runs inside the watcher's delivery.
    connect(FWatcher.get(), &TFileWatcher::Changed, this, [this](int change) {
        QMetaObject::invokeMethod(this, [this, change] { UmFileChanged(change); }, Qt::QueuedConnection);
    });
}

void TChildForm::UnregisterChangeNotify()
{
    FWatcher.reset();
}

void TChildForm::ShowWatchRefusal()
{
    if (!FWatchesRanOut || FToldWatchesRanOut)
        return;
    FToldWatchesRanOut = true;
    ShowNotice(QStringLiteral("Changes by other programs are not watched: no file watches left"));
}

bool TChildForm::IsWatching() const
{
    return FWatcher != nullptr;
}

void TChildForm::UmFileChanged(int change)
{
    // Said at once, not when the question is answered: the text is kept on
    // disk while the question waits, which may be a long while.
    if (IsFileGone(FileName))
        KeepTextNotOnDisk(QString::fromLatin1(GoneNotice), false);
    TReloadQuestionBox::Instance().Ask(this, change);
}

bool TChildForm::ReloadDiscardsChanges() const
{
    return SynMemo1->Modified() && !IsFileGone(FileName);
}

bool TChildForm::ReloadFile()
{
    return ReloadIn(FChosenEncoding);
}

bool TChildForm::EncodingCommandsApply() const
{
    const bool formFile = FHost && SynMemo1->Highlighter() && SynMemo1->Highlighter() == FHost->Dfm();
    return !PagedView && SynMemo1->isEnabled() && !formFile && !FileName.isEmpty();
}

void TChildForm::UpdateEncodingPanel()
{
    EncodingPanel->setVisible(!PagedView);
    EncodingPanel->setEnabled(EncodingCommandsApply());
    EncodingPanel->setText(ShortEncodingName(SynMemo1->Encoding(), SynMemo1->ByteOrderMark()) + QStringLiteral("  ")
                           + SynMemo1->LineEndCaption());
}

void TChildForm::ChooseEncodingToReopen()
{
    if (!EncodingCommandsApply())
        return;
    TEncodingChoiceForm choice(TEncodingChoiceForm::TPurpose::Reopen, SynMemo1->Encoding(), SynMemo1->ByteOrderMark(),
                               window());
    if (choice.exec() == QDialog::Accepted)
        ReopenWithEncoding(choice.Encoding());
}

void TChildForm::ChooseEncodingToSave()
{
    if (!EncodingCommandsApply())
        return;
    TEncodingChoiceForm choice(TEncodingChoiceForm::TPurpose::Save, SynMemo1->Encoding(), SynMemo1->ByteOrderMark(),
                               window());
    if (choice.exec() == QDialog::Accepted)
        SaveWithEncoding(choice.Encoding(), choice.Mark());
}

bool TChildForm::ReopenWithEncoding(const QByteArray& encoding)
{
    if (!EncodingCommandsApply())
        return false;
    if (SynMemo1->Modified()) {
        QMessageBox question(QMessageBox::Question, QStringLiteral("Reopen with Encoding"),
                             QStringLiteral("Reopening %1 in %2 discards the changes not saved.\n\nReopen it?")
                                 .arg(DisplayFileName(FileName), EncodingCaption(encoding)),
                             QMessageBox::Yes | QMessageBox::No, window());
        question.setDefaultButton(QMessageBox::No);
        if (question.exec() != QMessageBox::Yes)
            return false;
    }
    const TBufferCoord caret = SynMemo1->CaretXY();
    if (!ReloadIn(encoding))
        return false;
    FChosenEncoding = encoding;
    SynMemo1->SetCaretXY(caret);
    SynMemo1->ensureCursorVisible();
    return true;
}

bool TChildForm::SaveWithEncoding(const QByteArray& encoding, TByteOrderMark mark)
{
    if (!EncodingCommandsApply())
        return false;
    return SaveToPath(FileName, false, TTargetEncoding{encoding, mark});
}

bool TChildForm::ReloadIn(QByteArray encoding)
{
    // Nothing is replaced before the file is known to open: a file that went
    // away or cannot be read leaves the text, and its undo history, alone.
    {
        struct stat info {};
        QString error;
        const TFileDescriptor file(OpenRegularFile(FileName, info, error));
        if (file.get() < 0) {
            if (IsFileGone(FileName))
                KeepTextNotOnDisk(QString::fromLatin1(GoneNotice), false);
            else
                KeepTextNotOnDisk(QStringLiteral("File not reloaded: ") + error, true);
            return false;
        }
    }
    TSynCustomHighlighter* highlighter = SynMemo1->Highlighter();
    const TFormFileFormat format = FormFileFormat;
    // Should reading still fail once the editor was emptied for the new
    // text, the old one comes back from this copy.
    const QByteArray kept = SynMemo1->GetBytes();
    const QByteArray keptEncoding = SynMemo1->Encoding();
    const TByteOrderMark keptMark = SynMemo1->ByteOrderMark();
    const QByteArray chosen = std::exchange(FChosenEncoding, encoding);
    // Emptying the editor for the new text is no edit of the user's.
    ForgetSnapshotBase();
    UnregisterChangeNotify();
    ShowStatus(QStringLiteral("Loading file, please wait..."));
    MessagePanel->repaint();
    const QString failure = ReadIntoEditor(highlighter);
    FChosenEncoding = chosen;
    if (failure.isEmpty()) {
        FinishLoad(highlighter, -1);
        return true;
    }
    FormFileFormat = format;
    SynMemo1->setEnabled(true);
    // The kept text is the editor's own (UTF-8); it goes back as it was,
    // in the encoding it had.
    SynMemo1->SetFileEncoding(Utf8Encoding.toByteArray(), TByteOrderMark::None);
    if (SynMemo1->GetBytes() != kept)
        RestoreText(kept);
    SynMemo1->SetFileEncoding(keptEncoding, keptMark);
    UpdateEncodingPanel();
    RegisterChangeNotify();
    KeepTextNotOnDisk(QStringLiteral("File not reloaded: ") + failure, true);
    return false;
}

void TChildForm::ShowKeptTextOfGoneFile(TSynCustomHighlighter* highlighter, const TSnapshot& snapshot)
{
    FormFileFormat = TFormFileFormat::Unknown;
    // The user's own bytes, shown as they are (long lines too), decoded as
    // loading would decode the file.
    SynMemo1->LoadFromBytes(snapshot.Text, TSynMemo::TLongLines::Keep);
    SynMemo1->setEnabled(true);
    FinishLoad(highlighter, -1);
    // No undo or redo makes it look saved: no file holds it.
    SynMemo1->SetModified(true);
    // The kept file already holds the text; it becomes this document's.
    AdoptSnapshot(snapshot);
    ShowNotice(QString::fromLatin1(GoneNotice));
}

void TChildForm::KeepTextNotOnDisk(const QString& notice, bool error)
{
    // Modified, the text is what Save writes and what closing asks about;
    // the snapshot keeps it meanwhile. A text shown with its long lines
    // broken is not the file's and is never saved.
    if (!SynMemo1->LongLinesBroken()) {
        SynMemo1->SetModified(true);
        WriteSnapshot();
    }
    if (error)
        ShowError(notice);
    else
        ShowNotice(notice);
}

void TChildForm::ReadOnly1Click()
{
    if (IsFileReadOnly(FileName)) {
        if (SetFileReadOnly(FileName, false))
            SynMemo1->SetReadOnly(false);
        else
            ShowFileError(window(), QStringLiteral("Could not remove the read-only attribute"));
        return;
    }
    if (!QuerySave())
        return;
    if (SetFileReadOnly(FileName, true))
        SynMemo1->SetReadOnly(true);
    else
        ShowFileError(window(), QStringLiteral("Could not set the read-only attribute"));
}
