/*
 * Builds the program's settings dialog: a tree of page captions on the left picks the page of the
 * same index in a stacked widget, and a fourth page stands in when no caption is current. The
 * constructor clones every highlighter and fills the controls from the ini file; the Syntax page
 * edits only the clones. OK checks the extension list, writes the recent limits, options and
 * clones to the ini file in one batch and updates the file, and only then copies the clones into
 * the program's highlighters. The three Advanced buttons act when clicked, whatever OK or Cancel
 * later do.
 */
#include "Settingsform.h"

#include "Entrylisteditor.h"
#include "Syntaxsettingsform.h"
#include "config/Settingsschema.h"
#include "config/Syntaxsettings.h"
#include "config/Utilfunctions.h"
#include "config/Utilwidgets.h"
#include "editor/highlighters/Synhighlighter.h"
#include "platform/Exception.h"
#include "platform/Inifile.h"
#include "platform/Stringlists.h"
#include "platform/Textencoding.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The most recent files the menu shows, whatever the list may hold.
constexpr int MaxRecentDisplayedCap = Settings::MaxRecentDisplayed.maximum;

// Names a new control and hands it back, so each control is built, named and stored in one
// expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* objectName, const QString& accessibleName)
{
    NameControl(widget, objectName, accessibleName);
    return widget;
}

// A spin box over the values `key` takes, showing its default.
QSpinBox* SpinEdit(const char* objectName, const QString& accessibleName, const Settings::TIntegerKey& key,
                   QWidget* parent)
{
    auto* spin = Named(new QSpinBox(parent), objectName, accessibleName);
    // The range goes first: QSpinBox clamps a value to its current range, so setting the default
    // earlier could cut it to the spin box's initial bounds.
    spin->setRange(key.minimum, key.maximum);
    spin->setValue(key.defaultValue);
    return spin;
}

QPushButton* Button(const char* objectName, const QString& caption, QWidget* parent)
{
    auto* button = Named(new QPushButton(caption, parent), objectName, caption);
    // Without this, a page button that gets focus would become the dialog's default and take Enter
    // from OK.
    button->setAutoDefault(false);
    return button;
}

} // namespace

TSettingsForm::TSettingsForm(TIniFile& iniFile, const std::vector<TSynCustomHighlighter*>& highlighters,
                             std::function<void()> clearRecentFiles, QWidget* parent)
    : QDialog(parent), FIniFile(iniFile), FHighlighters(highlighters), FClearRecentFiles(std::move(clearRecentFiles))
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Configure Lectorn"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Each original gets its own clone in EditHighlighters at the same index; the dialog edits
    // only the clones, and FHighlighters change only when OK succeeds.
    for (const TSynCustomHighlighter* highlighter : FHighlighters)
        EditHighlighters.emplace_back(highlighter->Clone());

    TreeView1 = Named(new QTreeWidget(this), "TreeView1", QStringLiteral("Settings pages"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setIndentation(19);
    // Captions are added in the order the pages are added below, which TreeView1Change relies on:
    // caption index equals page index.
    for (const char* page : {"Misc Options", "Syntax Highlighting", "Advanced"})
        TreeView1->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(page)}));
    // The tree is as wide as the caption "Syntax Highlighting" drawn in the dialog's font, plus 40
    // pixels.
    TreeView1->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("Syntax Highlighting")) + 40);

    SettingsPageControl = Named(new QStackedWidget(this), "SettingsPageControl", QStringLiteral("Settings"));
    SettingsPageControl->addWidget(CreateMiscOptionsPage());
    SettingsPageControl->addWidget(CreateSyntaxPage());
    SettingsPageControl->addWidget(CreateAdvancedPage());
    // Index 3 has no caption in the tree; only TreeView1Change shows it, when no item is current.
    SettingsPageControl->addWidget(CreateNoOptionPage());

    BitBtn1 = Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this),
                    "BitBtn1", QStringLiteral("Cancel"));
    OKBitBtn = Named(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this),
                     "OKBitBtn", QStringLiteral("OK"));
    BitBtn1->setAutoDefault(false);
    OKBitBtn->setDefault(true);

    auto* pages = new QHBoxLayout;
    pages->addWidget(TreeView1);
    pages->addWidget(SettingsPageControl, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(OKBitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addLayout(pages);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The controls were made in reading order, so Tab already follows the
    // layout: the tree, the shown page from top to bottom, Cancel, OK.

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &TSettingsForm::TreeView1Change);
    connect(OKBitBtn, &QPushButton::clicked, this, &TSettingsForm::OKBitBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    // The page signals are already connected, so their handlers fire whenever a loaded value
    // changes a control: a new allowed value runs MaxRecentAllowedSpinEditChange, a newly checked
    // radio button runs its toggled handler.
    LoadRecentLimits();
    LoadOptions();
    FillSyntaxList();
    // The first caption becomes current; its page, Misc Options, is also the stacked widget's
    // first, so tree and page agree.
    TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    TreeView1->setFocus();
}

TSettingsForm::~TSettingsForm() = default;

QWidget* TSettingsForm::CreateMiscOptionsPage()
{
    MiscOptionsTabSheet = Named(new QWidget, "MiscOptionsTabSheet", QStringLiteral("Misc Options"));

    auto* recent = Named(new QGroupBox(QStringLiteral(" Recent Files "), MiscOptionsTabSheet), "RecentGroupBox",
                         QStringLiteral("Recent Files"));
    // Both recent spin edits take their ranges and defaults from their keys; LoadRecentLimits then
    // lowers the displayed one's maximum to the allowed value.
    MaxRecentAllowedSpinEdit =
        SpinEdit("MaxRecentAllowedSpinEdit", QStringLiteral("Maximum allowed recent files"), Settings::MaxRecentAllowed,
                 recent);
    MaxRecentDisplayedSpinEdit = SpinEdit("MaxRecentDisplayedSpinEdit", QStringLiteral("Maximum displayed recent files"),
                                          Settings::MaxRecentDisplayed, recent);
    auto* allowedLabel = new QLabel(QStringLiteral("Maximum &Allowed:"), recent);
    auto* displayedLabel = new QLabel(QStringLiteral("Maximum &Displayed:"), recent);
    allowedLabel->setBuddy(MaxRecentAllowedSpinEdit);
    displayedLabel->setBuddy(MaxRecentDisplayedSpinEdit);
    auto* recentLayout = new QGridLayout(recent);
    recentLayout->addWidget(allowedLabel, 0, 0);
    recentLayout->addWidget(MaxRecentAllowedSpinEdit, 0, 1);
    recentLayout->addWidget(displayedLabel, 0, 2);
    recentLayout->addWidget(MaxRecentDisplayedSpinEdit, 0, 3);
    recentLayout->setColumnStretch(4, 1);

    auto* misc = Named(new QGroupBox(QStringLiteral(" Misc Options "), MiscOptionsTabSheet), "MiscGroupBox",
                       QStringLiteral("Misc Options"));
    LoadPreviousCheckBox = Named(new QCheckBox(QStringLiteral("Load Previous Files on Startup"), misc),
                                 "LoadPreviousCheckBox", QStringLiteral("Load Previous Files on Startup"));
    WindowSizesCheckBox = Named(new QCheckBox(QStringLiteral("Store Main Window Sizes"), misc), "WindowSizesCheckBox",
                                QStringLiteral("Store Main Window Sizes"));
    TabbedDocumentsCheckBox = Named(new QCheckBox(QStringLiteral("Tabbed documents"), misc), "TabbedDocumentsCheckBox",
                                    QStringLiteral("Tabbed documents"));
    TabbedDocumentsCheckBox->setToolTip(QStringLiteral("Documents as tabs of the document area instead of windows of their own"));
    AutoHideCheckBox = Named(new QCheckBox(QStringLiteral("Auto Hide Folders Panel after "), misc), "AutoHideCheckBox",
                             QStringLiteral("Auto Hide Folders Panel"));
    AutoHideSpinEdit =
        SpinEdit("AutoHideSpinEdit", QStringLiteral("Auto hide delay in milliseconds"), Settings::AutoHideDelay, misc);
    // Starts disabled; LoadOptions and the check box's toggled signal set it from
    // AutoHideCheckBox.
    AutoHideSpinEdit->setEnabled(false);
    SearchHighlightedTextCheckBox = Named(new QCheckBox(QStringLiteral("F3 searches highlighted text"), misc),
                                          "SearchHighlightedTextCheckBox", QStringLiteral("F3 searches highlighted text"));
    LargeFileSpinEdit = SpinEdit("LargeFileSpinEdit", QStringLiteral("Megabytes from which a file opens as a large file"),
                                 Settings::LargeFileMegabytes, misc);
    auto* largeFileLabel = new QLabel(QStringLiteral("Open files of at &least"), misc);
    largeFileLabel->setBuddy(LargeFileSpinEdit);
    auto* largeFile = new QHBoxLayout;
    largeFile->addWidget(largeFileLabel);
    largeFile->addWidget(LargeFileSpinEdit);
    largeFile->addWidget(new QLabel(QStringLiteral("MB read-only as large files"), misc));
    largeFile->addStretch();
    auto* autoHide = new QHBoxLayout;
    autoHide->addWidget(AutoHideCheckBox);
    autoHide->addWidget(AutoHideSpinEdit);
    autoHide->addWidget(new QLabel(QStringLiteral("ms."), misc));
    autoHide->addStretch();
    auto* miscLayout = new QVBoxLayout(misc);
    miscLayout->addWidget(LoadPreviousCheckBox);
    miscLayout->addWidget(WindowSizesCheckBox);
    miscLayout->addWidget(TabbedDocumentsCheckBox);
    miscLayout->addLayout(autoHide);
    miscLayout->addWidget(SearchHighlightedTextCheckBox);
    miscLayout->addLayout(largeFile);
    FallbackEncodingComboBox = Named(new QComboBox(misc), "FallbackEncodingComboBox",
                                     QStringLiteral("Encoding of files that are not UTF-8 and not recognised"));
    // Only encodings without a byte order mark are offered; each item carries its encoding name as
    // data, which LoadOptions looks up with findData and SaveOptions writes back.
    for (const TEncodingInfo& info : KnownEncodings())
        if (MarkOfEncoding(info.Name) == TByteOrderMark::None)
            FallbackEncodingComboBox->addItem(QString::fromLatin1(info.Caption), QByteArray(info.Name));
    auto* fallbackLabel = new QLabel(QStringLiteral("&Unrecognised files are read as"), misc);
    fallbackLabel->setBuddy(FallbackEncodingComboBox);
    auto* fallback = new QHBoxLayout;
    fallback->addWidget(fallbackLabel);
    fallback->addWidget(FallbackEncodingComboBox);
    fallback->addStretch();
    miscLayout->addLayout(fallback);

    FilesGroupBox = Named(new QGroupBox(QStringLiteral(" File Extensions "), MiscOptionsTabSheet), "FilesGroupBox",
                          QStringLiteral("File Extensions"));
    ShowAllRadioButton = Named(new QRadioButton(QStringLiteral("Show All Files"), FilesGroupBox), "ShowAllRadioButton",
                               QStringLiteral("Show All Files"));
    DisplayRadioButton = Named(new QRadioButton(QStringLiteral("Show Specified Only"), FilesGroupBox),
                               "DisplayRadioButton", QStringLiteral("Show Specified Only"));
    IgnoreRadioButton = Named(new QRadioButton(QStringLiteral("Ignore Specified"), FilesGroupBox), "IgnoreRadioButton",
                              QStringLiteral("Ignore Specified"));
    auto* modes = new QButtonGroup(FilesGroupBox);
    modes->setObjectName(QStringLiteral("FilterModes"));
    // Button ids are the filter-mode values; CheckedFilterMode reads the buttons' checked states,
    // not these ids.
    modes->addButton(ShowAllRadioButton, ffmAll);
    modes->addButton(DisplayRadioButton, ffmOnlyListed);
    modes->addButton(IgnoreRadioButton, ffmAllButListed);
    // Checked before the toggled handlers below are connected, so no handler runs here;
    // LoadOptions sets the stored mode.
    ShowAllRadioButton->setChecked(true);
    Extensions = new TEntryListEditor({"ExtensionsListBox", "NewExtensionEdit", "extension"},
                                      TEntryListEditor::Kind::Extensions, FilesGroupBox);
    auto* radios = new QVBoxLayout;
    radios->addWidget(ShowAllRadioButton);
    radios->addWidget(DisplayRadioButton);
    radios->addWidget(IgnoreRadioButton);
    radios->addStretch();
    auto* filesLayout = new QHBoxLayout(FilesGroupBox);
    filesLayout->addLayout(radios);
    filesLayout->addWidget(Extensions, 1);

    auto* layout = new QVBoxLayout(MiscOptionsTabSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(recent);
    layout->addWidget(misc);
    layout->addWidget(FilesGroupBox, 1);

    connect(MaxRecentAllowedSpinEdit, &QSpinBox::valueChanged, this, &TSettingsForm::MaxRecentAllowedSpinEditChange);
    connect(AutoHideCheckBox, &QCheckBox::toggled, this, &TSettingsForm::AutoHideCheckBoxClick);
    // A switch emits toggled twice, false for the button left and true for the one picked; acting
    // only on true calls SetExtensionListEnabled once per switch.
    connect(ShowAllRadioButton, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            SetExtensionListEnabled(false);
    });
    for (QRadioButton* listed : {DisplayRadioButton, IgnoreRadioButton})
        connect(listed, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                SetExtensionListEnabled(true);
        });
    return MiscOptionsTabSheet;
}

QWidget* TSettingsForm::CreateSyntaxPage()
{
    SyntaxTabSheet = Named(new QWidget, "SyntaxTabSheet", QStringLiteral("Syntax Highlighting"));
    SyntaxListBox = Named(new QListWidget(SyntaxTabSheet), "SyntaxListBox", QStringLiteral("Highlighters"));
    EditSchemeButton = Button("EditSchemeButton", QStringLiteral("Edit Scheme"), SyntaxTabSheet);
    // Enabled by SyntaxListBoxClick once a row is current.
    EditSchemeButton->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(EditSchemeButton);
    auto* layout = new QVBoxLayout(SyntaxTabSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SyntaxListBox);
    layout->addLayout(buttons);
    connect(SyntaxListBox, &QListWidget::currentRowChanged, this, &TSettingsForm::SyntaxListBoxClick);
    // A double-click opens the scheme editor as the button does, for the current row.
    connect(SyntaxListBox, &QListWidget::itemDoubleClicked, this, &TSettingsForm::EditSchemeButtonClick);
    connect(EditSchemeButton, &QPushButton::clicked, this, &TSettingsForm::EditSchemeButtonClick);
    return SyntaxTabSheet;
}

QWidget* TSettingsForm::CreateAdvancedPage()
{
    AdvancedTabSheet = Named(new QWidget, "AdvancedTabSheet", QStringLiteral("Advanced"));
    ClearRecentButton = Button("ClearRecentButton", QStringLiteral("Clear Recent Files"), AdvancedTabSheet);
    ClearSearchStringsButton =
        Button("ClearSearchStringsButton", QStringLiteral("Clear Search Strings"), AdvancedTabSheet);
    ClearSearchFoldersButton =
        Button("ClearSearchFoldersButton", QStringLiteral("Clear Search Folders"), AdvancedTabSheet);
    auto* layout = new QVBoxLayout(AdvancedTabSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : {ClearRecentButton, ClearSearchStringsButton, ClearSearchFoldersButton})
        layout->addWidget(button, 0, Qt::AlignLeft);
    layout->addStretch();
    // These buttons change stored data once clicked and confirmed, not when OK is pressed.
    connect(ClearRecentButton, &QPushButton::clicked, this, &TSettingsForm::ClearRecentButtonClick);
    connect(ClearSearchStringsButton, &QPushButton::clicked, this, &TSettingsForm::ClearSearchStringsButtonClick);
    connect(ClearSearchFoldersButton, &QPushButton::clicked, this, &TSettingsForm::ClearSearchFoldersButtonClick);
    return AdvancedTabSheet;
}

QWidget* TSettingsForm::CreateNoOptionPage()
{
    NoOptionTabSheet = Named(new QWidget, "NoOptionTabSheet", QStringLiteral("No Item is Selected"));
    auto* text = Named(new QLabel(QStringLiteral("No Item is Selected"), NoOptionTabSheet), "NoOptionLabel",
                       QStringLiteral("No Item is Selected"));
    QFont font = text->font();
    font.setBold(true);
    font.setPointSize(12);
    text->setFont(font);
    text->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(NoOptionTabSheet);
    layout->addWidget(text);
    return NoOptionTabSheet;
}

void TSettingsForm::TreeView1Change()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    // The current caption's top-level index is the page index, since captions and pages were added
    // in the same order; with no current item the no-option page shows.
    SettingsPageControl->setCurrentWidget(item ? SettingsPageControl->widget(TreeView1->indexOfTopLevelItem(item))
                                               : NoOptionTabSheet);
}

void TSettingsForm::LoadRecentLimits()
{
    // The spin edits fit the stored values into their ranges themselves.
    MaxRecentAllowedSpinEdit->setValue(Settings::ReadStored(FIniFile, Settings::MaxRecentAllowed));
    // The cap follows the allowed value as shown, so a stored value outside
    // its range cannot leave the displayed spin edit with an empty range.
    const int cap = std::min(MaxRecentAllowedSpinEdit->value(), MaxRecentDisplayedCap);
    // With the allowed spin edit showing 5 and 8 stored for displayed, cap is at most 5, so the
    // displayed spin edit shows at most 5 and its maximum becomes that cap.
    MaxRecentDisplayedSpinEdit->setValue(
        std::min(Settings::ReadStored(FIniFile, Settings::MaxRecentDisplayed), cap));
    MaxRecentDisplayedSpinEdit->setMaximum(cap);
}

void TSettingsForm::MaxRecentAllowedSpinEditChange()
{
    // Example: allowed drops from 10 to 6 with 8 displayed; if MaxRecentDisplayedCap is 6 or more,
    // cap is 6, so displayed becomes 6 and its maximum 6. Raising allowed only raises the maximum,
    // up to the cap, and leaves the displayed value.
    const int cap = std::min(MaxRecentAllowedSpinEdit->value(), MaxRecentDisplayedCap);
    if (MaxRecentDisplayedSpinEdit->value() > cap)
        MaxRecentDisplayedSpinEdit->setValue(cap);
    MaxRecentDisplayedSpinEdit->setMaximum(cap);
}

void TSettingsForm::SaveRecentLimits()
{
    // Values are written as shown; the handlers above keep the displayed maximum at or below the
    // allowed value.
    Settings::Write(FIniFile, Settings::MaxRecentAllowed, MaxRecentAllowedSpinEdit->value());
    Settings::Write(FIniFile, Settings::MaxRecentDisplayed, MaxRecentDisplayedSpinEdit->value());
}

void TSettingsForm::LoadOptions()
{
    LoadPreviousCheckBox->setChecked(Settings::Read(FIniFile, Settings::LoadPrevious));
    WindowSizesCheckBox->setChecked(Settings::Read(FIniFile, Settings::StoreWindowSizes));
    TabbedDocumentsCheckBox->setChecked(Settings::Read(FIniFile, Settings::TabbedDocuments));
    AutoHideCheckBox->setChecked(Settings::Read(FIniFile, Settings::AutoHideFoldersFiles));
    // A delay above the range shows as the longest one, as the spin edit fits
    // it (the frame, reading it, hides at once).
    AutoHideSpinEdit->setValue(Settings::ReadStored(FIniFile, Settings::AutoHideDelay));
    // setChecked emits toggled only when the state changes, so this call also sets the delay's
    // enabled state when the stored flag matches the box as built.
    AutoHideCheckBoxClick();

    const int mode = Settings::Read(FIniFile, Settings::Filter);
    // Any stored mode other than the two listed ones falls back to Show All with an empty list.
    if (mode == ffmOnlyListed || mode == ffmAllButListed) {
        (mode == ffmOnlyListed ? DisplayRadioButton : IgnoreRadioButton)->setChecked(true);
        Extensions->SetItems(CommaTextToList(Settings::Read(FIniFile, Settings::Extensions)));
    } else {
        ShowAllRadioButton->setChecked(true);
        Extensions->SetItems({});
    }
    // Set the list's state from scratch, whatever the radio buttons did.
    Extensions->List->setEnabled(mode != ffmOnlyListed && mode != ffmAllButListed);
    // Because the list was just set to the opposite state, this call passes its early return and
    // runs in full. For ffmOnlyListed the list was disabled, so the call enables list and edit and
    // restores the remembered selection; for Show All the list was enabled, so the call clears the
    // selection, the edit and the buttons.
    SetExtensionListEnabled(mode == ffmOnlyListed || mode == ffmAllButListed);
    Extensions->UpdateButtons(-1);
    SearchHighlightedTextCheckBox->setChecked(Settings::Read(FIniFile, Settings::SearchHighlightedText));
    LargeFileSpinEdit->setValue(Settings::ReadStored(FIniFile, Settings::LargeFileMegabytes));
    const QByteArray fallback = KnownEncodingName(Settings::Read(FIniFile, Settings::FallbackEncoding).toLatin1());
    // An unknown stored name finds no item, and the item of DefaultFallbackEncoding is picked
    // instead.
    const int fallbackIndex = FallbackEncodingComboBox->findData(fallback);
    FallbackEncodingComboBox->setCurrentIndex(
        fallbackIndex >= 0 ? fallbackIndex : FallbackEncodingComboBox->findData(DefaultFallbackEncoding.toByteArray()));
    // The pick shown at load, which SaveOptions compares against so that an untouched combo leaves
    // the stored key as it is.
    FShownFallback = FallbackEncodingComboBox->currentData().toByteArray();
}

void TSettingsForm::AutoHideCheckBoxClick()
{
    AutoHideSpinEdit->setEnabled(AutoHideCheckBox->isChecked());
}

int TSettingsForm::CheckedFilterMode() const
{
    // Falls back to ffmAll when neither list button is checked.
    if (DisplayRadioButton->isChecked())
        return ffmOnlyListed;
    if (IgnoreRadioButton->isChecked())
        return ffmAllButListed;
    return ffmAll;
}

void TSettingsForm::SaveOptions()
{
    Settings::Write(FIniFile, Settings::LoadPrevious, LoadPreviousCheckBox->isChecked());
    Settings::Write(FIniFile, Settings::StoreWindowSizes, WindowSizesCheckBox->isChecked());
    Settings::WriteAddedKey(FIniFile, Settings::TabbedDocuments, TabbedDocumentsCheckBox->isChecked());
    Settings::Write(FIniFile, Settings::AutoHideFoldersFiles, AutoHideCheckBox->isChecked());
    // With auto hide off the delay is stored as 0, whatever the spin edit shows.
    Settings::Write(FIniFile, Settings::AutoHideDelay, AutoHideCheckBox->isChecked() ? AutoHideSpinEdit->value() : 0);
    Settings::WriteAddedKey(FIniFile, Settings::LargeFileMegabytes, LargeFileSpinEdit->value());
    // A stored value the list does not know is kept as it is until the user
    // picks another.
    const QByteArray chosenFallback = FallbackEncodingComboBox->currentData().toByteArray();
    if (chosenFallback != FShownFallback)
        Settings::WriteAddedKey(FIniFile, Settings::FallbackEncoding, QString::fromLatin1(chosenFallback));
    const int mode = CheckedFilterMode();
    Settings::Write(FIniFile, Settings::Filter, mode);
    // Modes below ffmOnlyListed remove the stored extension list; the others store it as comma
    // text, and OKBitBtnClick has already refused an empty list for them.
    if (mode < ffmOnlyListed)
        Settings::Remove(FIniFile, Settings::Extensions);
    else
        Settings::Write(FIniFile, Settings::Extensions, ListToCommaText(Extensions->Items()));
    Settings::Write(FIniFile, Settings::SearchHighlightedText, SearchHighlightedTextCheckBox->isChecked());
}

void TSettingsForm::SetExtensionListEnabled(bool on)
{
    // Returning when nothing changes keeps a second disable from overwriting the remembered row
    // with -1.
    if (Extensions->List->isEnabled() == on)
        return;
    if (on) {
        Extensions->List->setEnabled(true);
        Extensions->Edit->setEnabled(true);
        Extensions->Select(FRememberedSelection);
        return;
    }
    // The row is read before Select(-1) clears it, so enabling again restores it.
    FRememberedSelection = Extensions->Selected();
    Extensions->Select(-1);
    Extensions->List->setEnabled(false);
    // Typed text is dropped and Add disabled, so nothing can be added while the list is off.
    Extensions->Edit->clear();
    Extensions->Edit->setEnabled(false);
    Extensions->AddButton->setEnabled(false);
    Extensions->UpdateButtons(-1);
}

void TSettingsForm::FillSyntaxList()
{
    // Row i of SyntaxListBox stands for EditHighlighters[i] and FHighlighters[i]; each clone first
    // takes the original's settings through Assign.
    for (size_t i = 0; i < FHighlighters.size(); ++i) {
        EditHighlighters[i]->Assign(*FHighlighters[i]);
        SyntaxListBox->addItem(HighlighterDisplayName(*EditHighlighters[i]));
    }
}

void TSettingsForm::SyntaxListBoxClick()
{
    EditSchemeButton->setEnabled(SyntaxListBox->currentRow() >= 0);
}

void TSettingsForm::EditSchemeButtonClick()
{
    const int position = SyntaxListBox->currentRow();
    if (position < 0)
        return;
    // The row indexes the clone, so the scheme editor changes only the copy; on accept the row's
    // text is refreshed, since the display name is read from the edited copy.
    TSynCustomHighlighter* copy = EditHighlighters[static_cast<size_t>(position)].get();
    TSyntaxSettingsForm editor(this, copy);
    if (editor.exec() == QDialog::Accepted)
        SyntaxListBox->item(position)->setText(HighlighterDisplayName(*copy));
}

bool TSettingsForm::Confirm(const QPushButton* button)
{
    // The box's title is the pressed button's caption.
    QMessageBox question(QMessageBox::Question, button->text(), QStringLiteral("Are you sure?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    WidenForTitle(question);
    return question.exec() == QMessageBox::Yes;
}

void TSettingsForm::ShowError(const QString& message)
{
    // Errors show in a critical box titled with the application name.
    QMessageBox::critical(this, QApplication::applicationName(), message);
}

void TSettingsForm::ClearRecentButtonClick()
{
    // Nothing happens when no callback was given; an Exception thrown by it shows as an error box
    // instead of leaving the handler.
    if (Confirm(ClearRecentButton) && FClearRecentFiles) {
        try {
            FClearRecentFiles();
        } catch (const Exception& error) {
            ShowError(error.Message());
        }
    }
}

void TSettingsForm::ClearSearchStringsButtonClick()
{
    if (!Confirm(ClearSearchStringsButton))
        return;
    try {
        // The section is erased from FIniFile once confirmed, before and whatever OK or Cancel
        // later do.
        FIniFile.EraseSection(Settings::SearchStringsSection);
    } catch (const Exception& error) {
        ShowError(error.Message());
    }
}

void TSettingsForm::ClearSearchFoldersButtonClick()
{
    if (!Confirm(ClearSearchFoldersButton))
        return;
    try {
        // As for search strings, for the search folders section.
        FIniFile.EraseSection(Settings::SearchFoldersSection);
    } catch (const Exception& error) {
        ShowError(error.Message());
    }
}

void TSettingsForm::SaveSyntaxSettings()
{
    // Raw pointers for the free function called below with a leading "::", not this member;
    // EditHighlighters keeps owning the clones.
    std::vector<TSynCustomHighlighter*> copies;
    for (const auto& copy : EditHighlighters)
        copies.push_back(copy.get());
    ::SaveSyntaxSettings(FIniFile, copies);
}

void TSettingsForm::OKBitBtnClick()
{
    // Listed modes need at least one extension; the tree returns to Misc Options, where the list
    // is, and the dialog stays open.
    if (CheckedFilterMode() != ffmAll && Extensions->List->count() == 0) {
        ShowMessage(this, QStringLiteral("Please specify the file extension(s)"));
        TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
        return;
    }
    // Everything goes to the file in one replacement; when the file refuses
    // it, nothing is half written, the program's highlighters keep their
    // schemes and the dialog stays open with what the user set.
    try {
        {
            // The braces end the Batch before UpdateFile runs, so all three save steps are inside
            // it.
            TIniFile::Batch batch(FIniFile);
            SaveRecentLimits();
            SaveOptions();
            SaveSyntaxSettings();
        }
        FIniFile.UpdateFile();
    } catch (const Exception& error) {
        ShowError(error.Message());
        return;
    }
    // Reached only when no Exception was thrown; clones are copied into the program's highlighters
    // index by index.
    for (size_t i = 0; i < FHighlighters.size(); ++i)
        FHighlighters[i]->Assign(*EditHighlighters[i]);
    accept();
}
