#include "Reloadquestionbox.h"

#include "Childform.h"
#include "editor/Synmemo.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

TReloadQuestionBox& TReloadQuestionBox::Instance()
{
    static QPointer<TReloadQuestionBox> instance;
    if (!instance)
        instance = new TReloadQuestionBox(QCoreApplication::instance());
    return *instance;
}

TReloadQuestionBox::TReloadQuestionBox(QObject* parent) : QObject(parent)
{
    FReloadTimer = new QTimer(this);
    FReloadTimer->setInterval(0);
    connect(FReloadTimer, &QTimer::timeout, this, [this] { ReloadOneTaken(); });
}

void TReloadQuestionBox::Ask(TChildForm* document, int change)
{
    if (FQuestions.Add(document, change))
        // A closing document leaves the count of those waiting.
        connect(document, &QObject::destroyed, this, &TReloadQuestionBox::ScheduleUpdate, Qt::UniqueConnection);
    if (FBox)
        ScheduleUpdate();
    else
        ShowNext();
}

void TReloadQuestionBox::ShowNext()
{
    if (FBox || !FQuestions.Next())
        return;
    auto* document = qobject_cast<TChildForm*>(FQuestions.Current().Document.data());
    FBox = new QMessageBox(QMessageBox::Question, QStringLiteral("File Has Changed"), QString(), QMessageBox::NoButton,
                           document->window());
    FBox->setObjectName(QStringLiteral("ReloadQuestion"));
    FBox->setWindowModality(Qt::ApplicationModal);
    // The answer is handled after the box has finished its own work, so it
    // may be deleted there.
    FBoxAnswered = false;
    connect(FBox, &QMessageBox::finished, this, [this] { Answered(); });
    // Gone unanswered (its frame closed): the next question, if any.
    connect(FBox, &QObject::destroyed, this,
            [this] { QMetaObject::invokeMethod(this, [this] { ShowNext(); }, Qt::QueuedConnection); });
    Update();
    FBox->show();
}

void TReloadQuestionBox::ScheduleUpdate()
{
    if (FUpdateScheduled)
        return;
    FUpdateScheduled = true;
    // Once per turn of the event loop however many changes came in it.
    QMetaObject::invokeMethod(this, [this] { Update(); }, Qt::QueuedConnection);
}

void TReloadQuestionBox::Update()
{
    FUpdateScheduled = false;
    if (!FBox || FBoxAnswered)
        return;
    auto* document = qobject_cast<TChildForm*>(FQuestions.Current().Document.data());
    if (!document) {
        // Its document closed while it was asked.
        FBox->done(QMessageBox::No);
        return;
    }
    TReloadQuestionFacts facts;
    facts.Path = document->FileName;
    facts.Change = FQuestions.Current().Change;
    facts.DiscardsChanges = document->ReloadDiscardsChanges();
    for (QObject* waiting : FQuestions.WaitingDocuments()) {
        ++facts.OthersWaiting;
        if (auto* other = qobject_cast<TChildForm*>(waiting); other && other->ReloadDiscardsChanges())
            ++facts.OthersDiscarding;
    }
    FBox->setText(ReloadQuestionText(facts));

    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (facts.OthersWaiting > 0)
        buttons |= QMessageBox::YesToAll | QMessageBox::NoToAll;
    // Unsaved edits make No the answer of a hasty Enter.
    const QMessageBox::StandardButton defaultAnswer = document->SynMemo1->Modified() ? QMessageBox::No : QMessageBox::Yes;
    const bool buttonsChanged = FBox->standardButtons() != buttons;
    if (buttonsChanged)
        FBox->setStandardButtons(buttons);
    if (buttonsChanged || FBox->defaultButton() != FBox->button(defaultAnswer))
        FBox->setDefaultButton(defaultAnswer);
    FBox->setEscapeButton(QMessageBox::No);
}

void TReloadQuestionBox::Answered()
{
    FBoxAnswered = true;
    const QMessageBox::StandardButton answer =
        FBox->clickedButton() ? FBox->standardButton(FBox->clickedButton()) : QMessageBox::No;
    const QPointer<TChildForm> document = qobject_cast<TChildForm*>(FQuestions.Current().Document.data());
    if (answer == QMessageBox::YesToAll || answer == QMessageBox::NoToAll) {
        for (TChangeQuestions::TQuestion& question : FQuestions.TakeWaiting())
            if (answer == QMessageBox::YesToAll)
                FToReload.push_back(qobject_cast<TChildForm*>(question.Document.data()));
        if (!FToReload.empty())
            FReloadTimer->start();
    }
    if (document && (answer == QMessageBox::Yes || answer == QMessageBox::YesToAll))
        document->ReloadFile();
    // The box goes once it has finished its own work; the next question
    // comes after it, so there is never more than one.
    QMetaObject::invokeMethod(
        this,
        [this, box = FBox] {
            delete box.data();
            ShowNext();
        },
        Qt::QueuedConnection);
}

void TReloadQuestionBox::ReloadOneTaken()
{
    while (!FToReload.empty()) {
        const QPointer<TChildForm> document = FToReload.front();
        FToReload.pop_front();
        if (document) {
            document->ReloadFile();
            break;
        }
    }
    if (FToReload.empty())
        FReloadTimer->stop();
}
