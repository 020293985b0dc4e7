/*
 * Builds and runs the modal Find Text dialog. Each history box is made by CreateHistoryComboBox
 * and filled from its INI section through a short-lived TFindFileItems bound to it. Button1Click
 * checks the fields, and the pattern when it is a regular expression, then moves the used entries
 * to the top with MoveToTop and accepts; the getters read the boxes afterwards for the caller.
 * Every close passes through done, which runs FormCloseQuery to write the four histories and the
 * check boxes to the caller's INI file and then calls UpdateFile.
 */
#include "search/Findfilesform.h"

#include "editor/Regexsearch.h"
#include "platform/Filenames.h"
#include "platform/Finddialog.h"
#include "platform/Inifile.h"
#include "config/Settingsschema.h"
#include "config/Utilfunctions.h"
#include "config/Utilwidgets.h"
#include "shell/Accombobox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Hands the control to NameControl with its object name and accessible name, then returns the same
// pointer, so that creating, naming and storing a control fit in one expression.
template <typename T>
T* Named(T* control, const char* name, const QString& accessibleName)
{
    NameControl(control, name, accessibleName);
    return control;
}

// An editable box over a history that completes what is typed from its own
// items, and, for a folder, from the folders on disk as well.
enum class THistoryKind { Text, Folder };

TACComboBox* CreateHistoryComboBox(QWidget* parent, const char* name, const QString& accessibleName,
                                   THistoryKind kind)
{
    auto* combo = Named(new TACComboBox(parent), name, accessibleName);
    TAutoComplete& completion = combo->AutoComplete();
    completion.SetOptions(acoAutoAppend | acoAutoSuggest | acoUpDownKeyDropsList);
    // Only a folder box also draws suggestions from the file system, limited to folders; a text
    // box completes from its own items alone.
    if (kind == THistoryKind::Folder) {
        completion.SetSources(acIFS);
        completion.SetIFSOptions(acloFileSysDirs);
    }
    combo->setEditable(true);
    // A screen reader reaches the edit as a child of the box: it says the same.
    combo->lineEdit()->setAccessibleName(accessibleName);
    combo->setInsertPolicy(QComboBox::NoInsert); // the dialog orders the history itself
    combo->setMaxVisibleItems(12);
    combo->setMinimumContentsLength(36);
    // With this policy the box is as wide as 36 characters plus an icon, not as wide as its
    // longest history entry, so a long path in the history does not widen the dialog.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

// Puts `text` at the top of the history: an entry equal to it (ignoring case
// when `letterCase` says so) moves there keeping its own letters, else the
// text is inserted.
void MoveToTop(QComboBox* combo, const QString& text, Qt::CaseSensitivity letterCase)
{
    // MatchFixedString alone compares without regard to case; e.g. typing "foo" while "Foo" is
    // item 3 finds index 3, so "Foo" moves to the top and the edit still shows "foo".
    const Qt::MatchFlags match =
        letterCase == Qt::CaseSensitive ? Qt::MatchFixedString | Qt::MatchCaseSensitive : Qt::MatchFixedString;
    const int index = combo->findText(text, match);
    // Already at the top: nothing to reorder, and the edit already shows the typed text.
    if (index == 0)
        return;
    if (index > 0) {
        const QString stored = combo->itemText(index);
        // Removing before inserting keeps a single copy of the entry, with the letters it was
        // stored with.
        combo->removeItem(index);
        combo->insertItem(0, stored);
    } else {
        combo->insertItem(0, text);
    }
    // The edit field keeps what the user typed.
    combo->setEditText(text);
}

} // namespace

// Strings is a pointer to a box the dialog owns; the binding never deletes it.
TFindFileItems::TFindFileItems(const QString& section, QComboBox* strings) : TConfigBase(section), Strings(strings) {}

void TFindFileItems::LoadStrings(const QStringList& values)
{
    // Clearing first means loading replaces the items instead of adding duplicates behind the old
    // ones.
    Strings->clear();
    Strings->addItems(values);
}

// Items are collected top to bottom, so the order saved is the order MoveToTop left, most recently
// used first.
void TFindFileItems::Save()
{
    QStringList values;
    for (int index = 0; index < Strings->count(); ++index)
        values.append(Strings->itemText(index));
    SaveStrings(values);
}

TFindFilesDialog::TFindFilesDialog(TIniFile& iniFile, QWidget* parent) : QDialog(parent), FIniFile(iniFile)
{
    setObjectName(QStringLiteral("FindFilesDialog"));
    setWindowTitle(QStringLiteral("Find Text"));
    setAccessibleName(QStringLiteral("Find Text"));

    Label1 = Named(new QLabel(QStringLiteral("Text to Find:"), this), "Label1", QStringLiteral("Text to Find:"));
    TextComboBox = CreateHistoryComboBox(this, "TextComboBox", QStringLiteral("Text to find"), THistoryKind::Text);
    Label1->setBuddy(TextComboBox);
    Label2 = Named(new QLabel(QStringLiteral("Folder to Search:"), this), "Label2", QStringLiteral("Folder to Search:"));
    FolderComboBox = CreateHistoryComboBox(this, "FolderComboBox", QStringLiteral("Folder to search"),
                                           THistoryKind::Folder);
    Label2->setBuddy(FolderComboBox);
    Button3 = Named(new QPushButton(QStringLiteral("..."), this), "Button3", QStringLiteral("Browse for a folder"));
    // Only Button1 is the default button, so Enter in any field presses Find, never Browse or
    // Cancel.
    Button3->setAutoDefault(false);
    Label3 = Named(new QLabel(QStringLiteral("File &masks:"), this), "Label3", QStringLiteral("File masks:"));
    FileMasksComboBox = CreateHistoryComboBox(this, "FileMasksComboBox", QStringLiteral("File masks"),
                                              THistoryKind::Text);
    FileMasksComboBox->setToolTip(QStringLiteral("Names of the files to search, such as *.cpp;*.h (empty: all files)"));
    Label3->setBuddy(FileMasksComboBox);
    Label4 = Named(new QLabel(QStringLiteral("&Exclude:"), this), "Label4", QStringLiteral("Exclude:"));
    ExcludeComboBox = CreateHistoryComboBox(this, "ExcludeComboBox", QStringLiteral("Exclude"), THistoryKind::Text);
    ExcludeComboBox->setToolTip(
        QStringLiteral("Folders and files not to search, such as .git;build;node_modules;*.min.js"));
    Label4->setBuddy(ExcludeComboBox);
    IncludeSubfoldersCheckBox = Named(new QCheckBox(QStringLiteral("Include Subfolders"), this),
                                      "IncludeSubfoldersCheckBox", QStringLiteral("Include Subfolders"));
    SkipIgnoredCheckBox = Named(new QCheckBox(QStringLiteral("Skip &ignored files"), this), "SkipIgnoredCheckBox",
                                QStringLiteral("Skip ignored files"));
    SkipIgnoredCheckBox->setToolTip(QStringLiteral("Leave out what .gitignore, .ignore and git's excludes leave out"));
    GroupBox1 = Named(new QGroupBox(QStringLiteral(" Options "), this), "GroupBox1", QStringLiteral("Options"));
    MatchCaseCheckBox =
        Named(new QCheckBox(QStringLiteral("Match Case"), GroupBox1), "MatchCaseCheckBox", QStringLiteral("Match Case"));
    WholeWordCheckBox =
        Named(new QCheckBox(QStringLiteral("Whole Word"), GroupBox1), "WholeWordCheckBox", QStringLiteral("Whole Word"));
    RegularExpressionCheckBox = Named(new QCheckBox(QStringLiteral("Regular E&xpression"), GroupBox1),
                                      "RegularExpressionCheckBox", QStringLiteral("Regular Expression"));
    auto* options = new QVBoxLayout(GroupBox1);
    options->addWidget(MatchCaseCheckBox);
    options->addWidget(WholeWordCheckBox);
    options->addWidget(RegularExpressionCheckBox);
    ErrorLabel = Named(new QLabel(this), "ErrorLabel", QStringLiteral("Error in the text to find"));
    ErrorLabel->setWordWrap(true);
    ErrorLabel->setStyleSheet(QStringLiteral("color: #b00000;"));
    ErrorLabel->hide();
    Button1 = Named(new QPushButton(QStringLiteral("&Find"), this), "Button1", QStringLiteral("Find"));
    Button1->setDefault(true);
    Button2 = Named(new QPushButton(QStringLiteral("&Cancel"), this), "Button2", QStringLiteral("Cancel"));
    Button2->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(TextComboBox, 0, 1, 1, 2);
    grid->addWidget(Button1, 0, 3);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(FolderComboBox, 1, 1);
    grid->addWidget(Button3, 1, 2);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(FileMasksComboBox, 2, 1);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(ExcludeComboBox, 3, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(IncludeSubfoldersCheckBox);
    checks->addWidget(SkipIgnoredCheckBox);
    checks->addStretch();
    grid->addLayout(checks, 4, 1, 1, 2);
    grid->addWidget(GroupBox1, 5, 1, 1, 2);
    grid->addWidget(Button2, 5, 3, Qt::AlignBottom);
    grid->addWidget(ErrorLabel, 6, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    // A fixed size constraint makes the dialog follow its size hint: showing ErrorLabel grows it
    // and hiding it shrinks it again, and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(Button1, &QPushButton::clicked, this, &TFindFilesDialog::Button1Click);
    // The error is hidden as soon as the text or the regular expression option changes, so it
    // never describes a pattern that is no longer there.
    connect(TextComboBox, &QComboBox::editTextChanged, ErrorLabel, &QLabel::hide);
    connect(RegularExpressionCheckBox, &QCheckBox::toggled, ErrorLabel, &QLabel::hide);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, &TFindFilesDialog::Button3Click);

    // LoadHistory reports whether the section had any entry; only then is the most recent one
    // selected, else the edit stays empty.
    if (LoadHistory(Settings::SearchStringsSection, TextComboBox))
        TextComboBox->setCurrentIndex(0);
    if (LoadHistory(Settings::SearchFoldersSection, FolderComboBox))
        FolderComboBox->setCurrentIndex(0);
    if (LoadHistory(Settings::SearchMasksSection, FileMasksComboBox))
        FileMasksComboBox->setCurrentIndex(0);
    if (LoadHistory(Settings::SearchExcludesSection, ExcludeComboBox))
        ExcludeComboBox->setCurrentIndex(0);
    // The last text and folder are offered selected, so that typing replaces
    // them, as in any edit a dialog fills in.
    TextComboBox->lineEdit()->selectAll();
    FolderComboBox->lineEdit()->selectAll();
    // The check boxes start from the options saved by the previous close, through the settings
    // schema.
    IncludeSubfoldersCheckBox->setChecked(Settings::Read(FIniFile, Settings::IncludeSubfolders));
    SkipIgnoredCheckBox->setChecked(Settings::Read(FIniFile, Settings::SkipIgnoredFiles));
    MatchCaseCheckBox->setChecked(Settings::Read(FIniFile, Settings::MatchCase));
    WholeWordCheckBox->setChecked(Settings::Read(FIniFile, Settings::WholeWord));
    RegularExpressionCheckBox->setChecked(Settings::Read(FIniFile, Settings::RegularExpression));
}

bool TFindFilesDialog::LoadHistory(const QString& section, QComboBox* items)
{
    // The binding lives only for this call; IniFile must be set before Load, which reads from it.
    TFindFileItems history(section, items);
    history.IniFile = &FIniFile;
    history.Load();
    return items->count() > 0;
}

void TFindFilesDialog::SaveHistory(const QString& section, QComboBox* items)
{
    TFindFileItems history(section, items);
    history.IniFile = &FIniFile;
    history.Save();
}

QString TFindFilesDialog::GetSearchText() const
{
    return TextComboBox->currentText();
}

QString TFindFilesDialog::GetSearchFolder() const
{
    const QString folder = FolderComboBox->currentText();
    // An empty folder is returned as is, without going through IncludeTrailingPathDelimiter.
    return folder.isEmpty() ? folder : IncludeTrailingPathDelimiter(folder);
}

bool TFindFilesDialog::GetIncludeSubfolders() const
{
    return IncludeSubfoldersCheckBox->isChecked();
}

int TFindFilesDialog::GetSearchOptions() const
{
    // Flags are combined bit by bit; e.g. Match Case and Regular Expression checked give
    // frMatchCase | frRegularExpression.
    return (MatchCaseCheckBox->isChecked() ? frMatchCase : 0) | (WholeWordCheckBox->isChecked() ? frWholeWord : 0) |
           (RegularExpressionCheckBox->isChecked() ? frRegularExpression : 0);
}

// An empty field or a folder that does not exist leaves the dialog open,
// without a word.
void TFindFilesDialog::Button1Click()
{
    const QString text = TextComboBox->currentText();
    const QString folder = FolderComboBox->currentText();
    if (text.isEmpty() || folder.isEmpty() || !IsDirectory(folder))
        return;
    // A regular expression that does not compile is refused with the
    // engine's reason, and nothing is searched.
    if (RegularExpressionCheckBox->isChecked()) {
        // The pattern is checked as UTF-8 bytes; an empty error string means it compiles.
        const std::string error = RegexPatternError(text.toUtf8().toStdString());
        if (!error.empty()) {
            ErrorLabel->setText(QString::fromStdString(error));
            ErrorLabel->show();
            // Focus goes back to the text so the user can correct the pattern at once.
            TextComboBox->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Texts are compared without regard to case, so "Foo" and "foo" share one history entry.
    MoveToTop(TextComboBox, text, Qt::CaseInsensitive);
    // Folders that differ in letter case are different folders here.
    MoveToTop(FolderComboBox, folder, Qt::CaseSensitive);
    // An empty field means all files, or nothing excluded: not worth
    // remembering.
    for (QComboBox* scope : {FileMasksComboBox, ExcludeComboBox})
        if (!scope->currentText().trimmed().isEmpty())
            MoveToTop(scope, scope->currentText(), Qt::CaseSensitive);
    // The histories are reordered before accept, so the save that done runs next stores the new
    // order.
    accept();
}

TSearchScopeOptions TFindFilesDialog::GetScope() const
{
    // Order follows the fields of TSearchScopeOptions: masks, excludes, then the skip-ignored
    // flag, all unvalidated.
    return {FileMasksComboBox->currentText(), ExcludeComboBox->currentText(), SkipIgnoredCheckBox->isChecked()};
}

void TFindFilesDialog::Button3Click()
{
    // The browser starts at the home folder, not at the folder typed; a cancelled browse returns
    // empty and leaves the field as it was.
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), QDir::homePath(),
                                                             QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        FolderComboBox->setEditText(QDir::toNativeSeparators(folder));
}

void TFindFilesDialog::done(int result)
{
    // Saving runs before QDialog::done, which takes every path of closing (accept, reject, Escape,
    // the close box), so no close skips it.
    FormCloseQuery();
    QDialog::done(result);
}

void TFindFilesDialog::FormCloseQuery()
{
    // Histories are saved on Cancel too; then they are written back in the order they were loaded.
    SaveHistory(Settings::SearchStringsSection, TextComboBox);
    SaveHistory(Settings::SearchFoldersSection, FolderComboBox);
    SaveHistory(Settings::SearchMasksSection, FileMasksComboBox);
    SaveHistory(Settings::SearchExcludesSection, ExcludeComboBox);
    {
        // The option writes share one TIniFile::Batch, whose scope ends at the closing brace,
        // before UpdateFile runs.
        const TIniFile::Batch batch(FIniFile);
        Settings::Write(FIniFile, Settings::IncludeSubfolders, IncludeSubfoldersCheckBox->isChecked());
        Settings::Write(FIniFile, Settings::SkipIgnoredFiles, SkipIgnoredCheckBox->isChecked());
        Settings::Write(FIniFile, Settings::MatchCase, MatchCaseCheckBox->isChecked());
        Settings::Write(FIniFile, Settings::WholeWord, WholeWordCheckBox->isChecked());
        Settings::WriteAddedKey(FIniFile, Settings::RegularExpression, RegularExpressionCheckBox->isChecked());
    }
    // The file is updated once, after every history and option has been written.
    FIniFile.UpdateFile();
}
