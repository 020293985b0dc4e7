#pragma once

#include "Changequestions.h"

#include <QObject>
#include <QPointer>

#include <deque>

class QMessageBox;
class QTimer;
class TChildForm;

// The one "File Has Changed" box of the program. However many documents'
// files change at once (a checkout, a build that rewrites sources), the user
// is asked about one document at a time; the box names how many others wait
// and then offers Yes to All and No to All, which answer the waiting ones
// without showing them. The next question appears once the current one is
// answered; only one box exists at any time.
//
// Yes reloads the document (TChildForm::ReloadFile), No leaves it as it is.
// The documents answered by Yes to All are reloaded one per turn of the event
// loop, so that the window stays responsive while hundreds of them reload.
class TReloadQuestionBox : public QObject {
public:
    static TReloadQuestionBox& Instance();

    // The file of `document` changed (`change`: TFileChange).
    void Ask(TChildForm* document, int change);

private:
    explicit TReloadQuestionBox(QObject* parent);
    void ShowNext();
    void ScheduleUpdate();
    // Puts the current question's text and buttons in the box.
    void Update();
    // Acts on the answer at once; the box goes, and the next question
    // comes, on the next turn of the event loop.
    void Answered();
    void ReloadOneTaken();

    TChangeQuestions FQuestions;
    QPointer<QMessageBox> FBox;
    // The box has been answered; the answer is being handled.
    bool FBoxAnswered = false;
    bool FUpdateScheduled = false;
    // Documents answered by Yes to All, not reloaded yet.
    std::deque<QPointer<TChildForm>> FToReload;
    QTimer* FReloadTimer = nullptr;
};
