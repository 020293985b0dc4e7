#pragma once

#include <QDialog>
#include <vector>

class QListWidget;
class QPushButton;
class TSynCustomHighlighter;

// "Select a Syntax Highlighter": one line per candidate highlighter; OK takes
// the selected one (and does nothing without a selection), "None" takes none.
class TSyntaxChoicerForm : public QDialog {
    Q_OBJECT
public:
    explicit TSyntaxChoicerForm(const std::vector<TSynCustomHighlighter*>& candidates, QWidget* parent = nullptr);

    QListWidget* ListBox1;
    QPushButton* OkButton;
    QPushButton* BitBtn1;

    // The selected line, or -1.
    int SelectedIndex() const;
    void OkButtonClick();
};
