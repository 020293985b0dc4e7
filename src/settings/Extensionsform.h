#pragma once

#include <QDialog>

class QGroupBox;
class QPushButton;
class TEntryListEditor;

// "File Extensions": edits one highlighter's file patterns ("*.cpp"), handed
// in and back as one ";"-separated text. OK needs at least one pattern;
// Cancel, Escape and the close box change nothing.
class TExtensionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TExtensionsForm(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    TEntryListEditor* Editor;
    QPushButton* BitBtn1;
    QPushButton* OkButton;

    void SetPatterns(const QString& text);
    QString GetPatterns() const;

    void OkButtonClick();
};
