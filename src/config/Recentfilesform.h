#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// "Choose a File...": the whole recent-files list; "&Ok" and a double-click
// accept only with a line selected.
class TRecentFilesForm : public QDialog {
    Q_OBJECT
public:
    explicit TRecentFilesForm(QWidget* parent = nullptr);

    QListWidget* ListBox1;
    QPushButton* Button1;
    QPushButton* Button2;

    void SetFiles(const QStringList& files);
    // The selected line's text, or empty text when none is selected.
    QString GetSelectedFile() const;

    void Button1Click();
    void ListBox1DblClick();
};
