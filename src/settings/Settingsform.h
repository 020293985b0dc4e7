#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class TEntryListEditor;
class TIniFile;
class TSynCustomHighlighter;

// "Configure Lectorn": the recent-file limits, start-up and panel options,
// the file list's extension filter, the highlighters' schemes and the
// clearing of stored histories. The first two pages write nothing until OK,
// which writes them all in one go and then copies the edited schemes into the
// program's highlighters (so open documents repaint). Cancel, Escape and the
// close box leave the file and the highlighters as they were; only the
// Advanced page's buttons act at once.
class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    // `highlighters`: the program's shared highlighters, in table order.
    // `clearRecentFiles`: the frame's "Clear Recent Files List" command.
    TSettingsForm(TIniFile& iniFile, const std::vector<TSynCustomHighlighter*>& highlighters,
                  std::function<void()> clearRecentFiles, QWidget* parent = nullptr);
    ~TSettingsForm() override;

    QTreeWidget* TreeView1;
    QStackedWidget* SettingsPageControl;
    QWidget* MiscOptionsTabSheet;
    QWidget* SyntaxTabSheet;
    QWidget* AdvancedTabSheet;
    QWidget* NoOptionTabSheet;
    QSpinBox* MaxRecentAllowedSpinEdit;
    QSpinBox* MaxRecentDisplayedSpinEdit;
    QCheckBox* LoadPreviousCheckBox;
    QCheckBox* WindowSizesCheckBox;
    QCheckBox* TabbedDocumentsCheckBox;
    QCheckBox* AutoHideCheckBox;
    QSpinBox* AutoHideSpinEdit;
    QSpinBox* LargeFileSpinEdit;
    QComboBox* FallbackEncodingComboBox;
    QCheckBox* SearchHighlightedTextCheckBox;
    QGroupBox* FilesGroupBox;
    QRadioButton* ShowAllRadioButton;
    QRadioButton* DisplayRadioButton;
    QRadioButton* IgnoreRadioButton;
    TEntryListEditor* Extensions;
    QListWidget* SyntaxListBox;
    QPushButton* EditSchemeButton;
    QPushButton* ClearRecentButton;
    QPushButton* ClearSearchStringsButton;
    QPushButton* ClearSearchFoldersButton;
    QPushButton* BitBtn1;
    QPushButton* OKBitBtn;

    // The dialog's own copies of the highlighters, which the scheme editor
    // changes; the program's highlighters take them on OK.
    std::vector<std::unique_ptr<TSynCustomHighlighter>> EditHighlighters;

    void TreeView1Change();
    void OKBitBtnClick();
    void MaxRecentAllowedSpinEditChange();
    void AutoHideCheckBoxClick();
    void SyntaxListBoxClick();
    void EditSchemeButtonClick();
    void ClearRecentButtonClick();
    void ClearSearchStringsButtonClick();
    void ClearSearchFoldersButtonClick();
    void SetExtensionListEnabled(bool on);

private:
    // The fallback encoding the dialog showed when it opened.
    QByteArray FShownFallback;
    QWidget* CreateMiscOptionsPage();
    QWidget* CreateSyntaxPage();
    QWidget* CreateAdvancedPage();
    QWidget* CreateNoOptionPage();
    void LoadRecentLimits();
    void SaveRecentLimits();
    void LoadOptions();
    void SaveOptions();
    void FillSyntaxList();
    void SaveSyntaxSettings();
    int CheckedFilterMode() const;
    // "Are you sure?" under the button's caption; true on Yes.
    bool Confirm(const QPushButton* button);
    void ShowError(const QString& message);

    TIniFile& FIniFile;
    std::vector<TSynCustomHighlighter*> FHighlighters;
    std::function<void()> FClearRecentFiles;
    // The extension list's selection while the list is greyed.
    int FRememberedSelection = -1;
};
