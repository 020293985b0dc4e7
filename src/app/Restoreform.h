#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// "Restore Unsaved Changes?": the files whose unsaved text a program left
// behind, in a list that scrolls when they are many, so the box always fits
// its screen; "&Restore" (the default), "&Discard", or "&Later" (Escape, the
// close button).
class TRestoreForm : public QDialog {
    Q_OBJECT
public:
    enum class TAnswer { Restore, Discard, Later };

    TRestoreForm(const QStringList& paths, QWidget* parent = nullptr);

    QListWidget* FileList = nullptr;
    QPushButton* RestoreButton = nullptr;
    QPushButton* DiscardButton = nullptr;
    QPushButton* LaterButton = nullptr;

    // What the user chose; Later until a button is pressed.
    TAnswer Answer() const { return FAnswer; }

private:
    // No taller or wider than most of the screen the box opens on.
    void FitScreen();

    TAnswer FAnswer = TAnswer::Later;
};
