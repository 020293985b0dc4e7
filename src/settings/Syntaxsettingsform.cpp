/*
 * Builds the scheme editor for one highlighter: a name field, a read-only patterns field with a
 * "..." button, an attribute list with two colour panels and four style boxes, and a preview of
 * the highlighter's sample source. Choosing a row calls SelectAttribute, which sets
 * CurrentAttribute and fills the panels and boxes from it. Panel and box clicks write straight
 * into that attribute, and the preview memo uses the same highlighter. The name and patterns are
 * joined by ComposeFilter and stored as the highlighter's default filter, both after the patterns
 * dialog and on OK. The preview holds the highlighter until the destructor detaches it.
 */
#include "Syntaxsettingsform.h"

#include "Extensionsform.h"
#include "config/Syntaxsettings.h"
#include "config/Utilwidgets.h"
#include "editor/Synmemo.h"
#include "editor/highlighters/Synhighlighter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Caption of a panel whose colour has no valid QColor, meaning the editor's own colour applies.
const char* const NoColor = "none";

// The style bit a check box stands for (its position: bold, italic,
// underline, strike-out).
constexpr int StyleBits[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};

// Gives "#rrggbb" with alpha dropped, for use in the panels' style sheets; pure red gives
// "#ff0000".
QString ColorName(const QColor& color)
{
    return color.name(QColor::HexRgb);
}

// Black or white, whichever reads better on `color`.
QColor ContrastOf(const QColor& color)
{
    // White (lightness 1.0) gets black text; pure red (lightness exactly 0.5) is not above the
    // threshold and gets white text.
    return color.lightnessF() > 0.5 ? Qt::black : Qt::white;
}

} // namespace

// Every widget has this dialog or a group box as its parent, so Qt deletes them; the highlighter
// is only pointed to, not owned.
TSyntaxSettingsForm::TSyntaxSettingsForm(QWidget* parent, TSynCustomHighlighter* highlighter)
    : QDialog(parent), SyntaxLabelEdit(new QLineEdit(this)), SyntaxFilesEdit(new QLineEdit(this)),
      Button1(new QPushButton(QStringLiteral("..."), this)),
      GroupBox1(new QGroupBox(QStringLiteral(" Highlighter Attributes "), this)),
      AttrListBox(new QListWidget(GroupBox1)), BackgroundPanel(new QPushButton(GroupBox1)),
      ForegroundPanel(new QPushButton(GroupBox1)), BackgroundLabel(new QLabel(QStringLiteral("Background"), GroupBox1)),
      ForegroundLabel(new QLabel(QStringLiteral("Foreground"), GroupBox1)),
      BoldCheckBox(new QCheckBox(QStringLiteral("Bold"), GroupBox1)),
      ItalicCheckBox(new QCheckBox(QStringLiteral("Italic"), GroupBox1)),
      UnderlineCheckBox(new QCheckBox(QStringLiteral("Underline"), GroupBox1)),
      StrikeoutCheckBox(new QCheckBox(QStringLiteral("Strikeout"), GroupBox1)),
      GroupBox2(new QGroupBox(QStringLiteral(" Sample Source "), this)), SynMemo1(new TSynMemo(GroupBox2)),
      BitBtn1(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this)),
      Highlighter(highlighter)
{
    setObjectName(QStringLiteral("SyntaxSettingsForm"));
    // The highlighter must be non-null: it is used here before anything else.
    setWindowTitle(Highlighter->GetLanguageName());
    // A title bar without a close, minimise or maximise button, leaving OK as the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    NameControl(SyntaxLabelEdit, "SyntaxLabelEdit", QStringLiteral("Name"));
    NameControl(SyntaxFilesEdit, "SyntaxFilesEdit", QStringLiteral("File patterns"));
    NameControl(Button1, "Button1", QStringLiteral("Edit file patterns"));
    NameControl(GroupBox1, "GroupBox1", QStringLiteral("Highlighter attributes"));
    NameControl(AttrListBox, "AttrListBox", QStringLiteral("Attributes"));
    NameControl(BackgroundPanel, "BackgroundPanel", QStringLiteral("Background colour"));
    NameControl(ForegroundPanel, "ForegroundPanel", QStringLiteral("Foreground colour"));
    NameControl(BackgroundLabel, "BackgroundLabel", QStringLiteral("Background"));
    NameControl(ForegroundLabel, "ForegroundLabel", QStringLiteral("Foreground"));
    NameControl(BoldCheckBox, "BoldCheckBox", QStringLiteral("Bold"));
    NameControl(ItalicCheckBox, "ItalicCheckBox", QStringLiteral("Italic"));
    NameControl(UnderlineCheckBox, "UnderlineCheckBox", QStringLiteral("Underline"));
    NameControl(StrikeoutCheckBox, "StrikeoutCheckBox", QStringLiteral("Strikeout"));
    NameControl(GroupBox2, "GroupBox2", QStringLiteral("Sample source"));
    NameControl(SynMemo1, "SynMemo1", QStringLiteral("Sample source preview"));
    NameControl(BitBtn1, "BitBtn1", QStringLiteral("OK"));

    // Patterns change only through the "..." dialog; the button background marks the field as not
    // for typing.
    SyntaxFilesEdit->setReadOnly(true);
    SyntaxFilesEdit->setBackgroundRole(QPalette::Button);
    SyntaxLabelEdit->setMinimumWidth(fontMetrics().averageCharWidth() * 30);
    SyntaxFilesEdit->setMinimumWidth(fontMetrics().averageCharWidth() * 26);
    Button1->setAutoDefault(false);
    // A fixed width equal to its height makes the "..." button square.
    Button1->setFixedWidth(Button1->sizeHint().height());
    // Each colour panel is at least 12 average characters wide and one text line plus 6 pixels
    // tall.
    const QSize panelSize(fontMetrics().averageCharWidth() * 12, fontMetrics().height() + 6);
    for (QPushButton* panel : {BackgroundPanel, ForegroundPanel}) {
        // Without autoDefault a focused panel does not take Enter, so Enter still reaches BitBtn1,
        // the default button.
        panel->setAutoDefault(false);
        panel->setMinimumSize(panelSize);
    }
    BitBtn1->setDefault(true);
    AttrListBox->setMinimumWidth(fontMetrics().averageCharWidth() * 22);
    SynMemo1->setMinimumSize(fontMetrics().averageCharWidth() * 60, fontMetrics().height() * 12);

    auto* top = new QHBoxLayout;
    top->addWidget(SyntaxLabelEdit);
    top->addWidget(SyntaxFilesEdit, 1);
    top->addWidget(Button1);
    auto* colors = new QGridLayout;
    colors->addWidget(BackgroundPanel, 0, 0);
    colors->addWidget(ForegroundPanel, 0, 1);
    colors->addWidget(BackgroundLabel, 1, 0, Qt::AlignHCenter);
    colors->addWidget(ForegroundLabel, 1, 1, Qt::AlignHCenter);
    auto* styles = new QGridLayout;
    styles->addWidget(BoldCheckBox, 0, 0);
    styles->addWidget(ItalicCheckBox, 0, 1);
    styles->addWidget(UnderlineCheckBox, 1, 0);
    styles->addWidget(StrikeoutCheckBox, 1, 1);
    auto* attributeSettings = new QVBoxLayout;
    attributeSettings->addLayout(colors);
    attributeSettings->addLayout(styles);
    attributeSettings->addStretch();
    auto* attributes = new QHBoxLayout(GroupBox1);
    attributes->addWidget(AttrListBox);
    attributes->addLayout(attributeSettings);
    auto* sample = new QVBoxLayout(GroupBox2);
    sample->addWidget(SynMemo1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addLayout(top);
    layout->addWidget(GroupBox1);
    // Stretch 1 sends any extra height to the sample preview.
    layout->addWidget(GroupBox2, 1);
    layout->addLayout(bottom);

    QWidget* order[] = {SyntaxLabelEdit, SyntaxFilesEdit, Button1, AttrListBox, BackgroundPanel, ForegroundPanel,
                        BoldCheckBox, ItalicCheckBox, UnderlineCheckBox, StrikeoutCheckBox, SynMemo1, BitBtn1};
    // Chains each widget to the next, so Tab runs through all 12 controls in the array's order.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(AttrListBox, &QListWidget::currentRowChanged, this, &TSyntaxSettingsForm::AttrListBoxClick);
    connect(BackgroundPanel, &QPushButton::clicked, this, [this] { PanelClick(BackgroundPanel); });
    connect(ForegroundPanel, &QPushButton::clicked, this, [this] { PanelClick(ForegroundPanel); });
    // Each box is captured so CheckBoxClick can look up which style bit it stands for.
    for (QCheckBox* box : StyleBoxes())
        connect(box, &QCheckBox::clicked, this, [this, box] { CheckBoxClick(box); });
    connect(Button1, &QPushButton::clicked, this, &TSyntaxSettingsForm::Button1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TSyntaxSettingsForm::BitBtn1Click);

    // Name and patterns are split out of the highlighter's current default filter.
    SyntaxLabelEdit->setText(DescriptionOfFilter(Highlighter->DefaultFilter()));
    SyntaxFilesEdit->setText(PatternsOfFilter(Highlighter->DefaultFilter()));
    FillAttributes();
    ShowSample();
    SyntaxLabelEdit->setFocus();
}

TSyntaxSettingsForm::~TSyntaxSettingsForm()
{
    // The preview lets go of the highlighter before the copy can go away.
    SynMemo1->SetHighlighter(nullptr);
}

// The list order matches StyleBits: box i stands for StyleBits[i].
QList<QCheckBox*> TSyntaxSettingsForm::StyleBoxes() const
{
    return {BoldCheckBox, ItalicCheckBox, UnderlineCheckBox, StrikeoutCheckBox};
}

void TSyntaxSettingsForm::FillAttributes()
{
    // One row per attribute in index order, so a row number is also the attribute's index for
    // SelectAttribute.
    for (int i = 0; i < Highlighter->GetAttribCount(); ++i)
        AttrListBox->addItem(Highlighter->GetAttribute(i)->Name());
    AttrListBox->setCurrentRow(0);
    // Called directly because an empty list leaves the current row at -1 and signals no change;
    // then SelectAttribute greys the controls. With rows it may run twice, which only repeats the
    // same display.
    SelectAttribute(AttrListBox->currentRow());
}

void TSyntaxSettingsForm::ShowSample()
{
    const QString sample = Highlighter->GetSampleSource();
    // With no sample the placeholder text is loaded and no highlighter is attached, so it shows
    // unhighlighted.
    if (sample.isEmpty()) {
        SynMemo1->LoadFromBytes("No sample source available at this time");
    } else {
        SynMemo1->LoadFromBytes(sample.toUtf8());
        SynMemo1->SetHighlighter(Highlighter);
    }
    SynMemo1->SetReadOnly(true);
    // The preview has no gutter; its text never changes, so the line
    // numbers do not come back.
    SynMemo1->setMarginLineNumbers(0, false);
    SynMemo1->setMarginWidth(0, 0);
}

// Shows the memo's paper colour for a background, or its text colour for a foreground, when the
// attribute's colour is "none"; the caption text gets black or white for contrast.
void TSyntaxSettingsForm::ShowPanelColor(QPushButton* panel, TColor color, bool background)
{
    // "none" stands for the editor's own colour, so that is what it shows.
    QColor shown = ColorToQColor(color);
    const bool none = !shown.isValid();
    if (none)
        shown = background ? SynMemo1->paper() : SynMemo1->color();
    panel->setText(none ? QString::fromLatin1(NoColor) : QString());
    panel->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px inset gray; }")
                             .arg(ColorName(shown), ColorName(ContrastOf(shown))));
    // Undoes the greying that SelectAttribute applies when no attribute is selected.
    panel->setEnabled(true);
}

void TSyntaxSettingsForm::SelectAttribute(int position)
{
    // Any row outside the attribute range, such as -1, clears CurrentAttribute and greys the
    // controls, and PanelClick and CheckBoxClick then do nothing.
    if (position >= 0 && position < Highlighter->GetAttribCount()) {
        CurrentAttribute = Highlighter->GetAttribute(position);
        ShowPanelColor(BackgroundPanel, CurrentAttribute->Background(), true);
        ShowPanelColor(ForegroundPanel, CurrentAttribute->Foreground(), false);
        const QList<QCheckBox*> boxes = StyleBoxes();
        for (int bit = 0; bit < boxes.size(); ++bit) {
            boxes[bit]->setEnabled(true);
            // With bold and underline set, boxes 0 and 2 are checked. setChecked does not emit
            // clicked, so showing a style never writes it back.
            boxes[bit]->setChecked((CurrentAttribute->Style() & StyleBits[bit]) != 0);
        }
        return;
    }
    CurrentAttribute = nullptr;
    for (QPushButton* panel : {BackgroundPanel, ForegroundPanel}) {
        panel->setText(QString::fromLatin1(NoColor));
        panel->setStyleSheet(QString());
        panel->setEnabled(false);
    }
    for (QCheckBox* box : StyleBoxes())
        box->setEnabled(false);
}

void TSyntaxSettingsForm::AttrListBoxClick()
{
    SelectAttribute(AttrListBox->currentRow());
}

QColor TSyntaxSettingsForm::AskColor(const QColor& initial)
{
    // A ChooseColor hook, when set, answers in place of the dialog.
    if (ChooseColor)
        return ChooseColor(initial);
    QColorDialog dialog(initial, this);
    dialog.setObjectName(QStringLiteral("ColorDialog1"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Cancel yields an invalid QColor, which callers take to mean "leave it".
    return dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : QColor();
}

void TSyntaxSettingsForm::PanelClick(QPushButton* panel)
{
    if (!CurrentAttribute)
        return;
    const bool background = panel == BackgroundPanel;
    const TColor current = background ? CurrentAttribute->Background() : CurrentAttribute->Foreground();
    QColor initial = ColorToQColor(current);
    // For "none" the dialog starts from the colour the panel shows.
    if (!initial.isValid())
        initial = background ? SynMemo1->paper() : SynMemo1->color();
    const QColor chosen = AskColor(initial);
    // A cancelled dialog leaves the attribute and the panel as they were.
    if (!chosen.isValid())
        return;
    const TColor color = QColorToColor(chosen);
    if (background)
        CurrentAttribute->SetBackground(color);
    else
        CurrentAttribute->SetForeground(color);
    ShowPanelColor(panel, color, background);
}

void TSyntaxSettingsForm::CheckBoxClick(QCheckBox* box)
{
    if (!CurrentAttribute)
        return;
    // The box's position picks its bit: Italic is at index 1, giving fsItalic; checking ORs the
    // bit in, unchecking clears it, and the other bits stay.
    const int bit = StyleBits[StyleBoxes().indexOf(box)];
    const int style = CurrentAttribute->Style();
    CurrentAttribute->SetStyle(box->isChecked() ? style | bit : style & ~bit);
}

void TSyntaxSettingsForm::Button1Click()
{
    TExtensionsForm form(this);
    form.SetPatterns(SyntaxFilesEdit->text());
    if (form.exec() != QDialog::Accepted)
        return;
    const QString patterns = form.GetPatterns();
    // Checks the length with the current name before anything changes; if the filter is too long,
    // both the field and the highlighter keep their old patterns.
    if (ComposeFilter(SyntaxLabelEdit->text(), patterns).isEmpty()) {
        ShowMessage(this, QStringLiteral("The file patterns are too long to be stored"));
        return;
    }
    SyntaxFilesEdit->setText(patterns);
    // Its result is not needed: the same filter was just checked.
    ApplyFilter();
}

bool TSyntaxSettingsForm::ApplyFilter()
{
    const QString filter = ComposeFilter(SyntaxLabelEdit->text(), SyntaxFilesEdit->text());
    // ComposeFilter returns an empty string when the filter is too long, and the highlighter is
    // then left unchanged.
    if (filter.isEmpty())
        return false;
    Highlighter->SetDefaultFilter(filter);
    return true;
}

void TSyntaxSettingsForm::BitBtn1Click()
{
    QString problem;
    // Checks run in order and the first failure gives the message: an empty name, then a "|" in
    // it, then the filter length.
    if (SyntaxLabelEdit->text().isEmpty())
        problem = QStringLiteral("Please specify a name");
    else if (SyntaxLabelEdit->text().contains(u'|'))
        // "|" ends the name inside the filter.
        problem = QStringLiteral("Please specify a name without \"|\"");
    else if (!ApplyFilter())
        problem = QStringLiteral("The file patterns are too long to be stored");
    // Only when every check passes does the dialog close; otherwise it stays open with focus back
    // on the name.
    if (problem.isEmpty()) {
        accept();
        return;
    }
    ShowMessage(this, problem);
    SyntaxLabelEdit->setFocus();
}

void TSyntaxSettingsForm::keyPressEvent(QKeyEvent* event)
{
    // Without a Cancel, Escape has nothing to do.
    if (event->key() == Qt::Key_Escape) {
        // QDialog would reject on Escape; swallowing the key keeps the dialog open. Other keys go
        // on, so Enter still presses OK.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A spontaneous close comes from the window system, for example a keyboard shortcut, and is
// ignored; close() called from code is not spontaneous and goes ahead.
void TSyntaxSettingsForm::closeEvent(QCloseEvent* event)
{
    // The user leaves with OK; the program itself may still close the window.
    if (event->spontaneous())
        event->ignore();
    else
        QDialog::closeEvent(event);
}
