#pragma once

#include "platform/Colors.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TSynCustomHighlighter;
class TSynHighlighterAttributes;
class TSynMemo;

// The scheme editor: one highlighter's name and file patterns, and the
// colours and font style of each of its attributes, previewed on the
// highlighter's sample source. It changes the highlighter it is given (the
// settings dialog's working copy) at once, so the preview follows every
// change; the settings dialog decides whether the copy is kept. OK is the only
// way out: there is no Cancel, Escape does nothing and the window has no close
// box.
class TSyntaxSettingsForm : public QDialog {
    Q_OBJECT
public:
    TSyntaxSettingsForm(QWidget* parent, TSynCustomHighlighter* highlighter);
    ~TSyntaxSettingsForm() override;

    QLineEdit* SyntaxLabelEdit;
    QLineEdit* SyntaxFilesEdit;
    QPushButton* Button1;
    QGroupBox* GroupBox1;
    QListWidget* AttrListBox;
    QPushButton* BackgroundPanel;
    QPushButton* ForegroundPanel;
    QLabel* BackgroundLabel;
    QLabel* ForegroundLabel;
    QCheckBox* BoldCheckBox;
    QCheckBox* ItalicCheckBox;
    QCheckBox* UnderlineCheckBox;
    QCheckBox* StrikeoutCheckBox;
    QGroupBox* GroupBox2;
    TSynMemo* SynMemo1;
    QPushButton* BitBtn1;

    TSynCustomHighlighter* Highlighter;
    TSynHighlighterAttributes* CurrentAttribute = nullptr;

    // Asks for a colour starting from `initial`; an invalid colour when the
    // user cancels. Tests replace it to answer without the colour dialog.
    std::function<QColor(const QColor& initial)> ChooseColor;

    void AttrListBoxClick();
    void PanelClick(QPushButton* panel);
    void CheckBoxClick(QCheckBox* box);
    void Button1Click();
    void BitBtn1Click();
    void SelectAttribute(int position);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FillAttributes();
    void ShowSample();
    // False when the filter would be too long to store.
    bool ApplyFilter();
    void ShowPanelColor(QPushButton* panel, TColor color, bool background);
    QColor AskColor(const QColor& initial);
    QList<QCheckBox*> StyleBoxes() const;
};
