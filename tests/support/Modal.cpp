/*
 * Answers modal dialogs for GUI tests. A ModalAnswerer arms a 10 ms polling timer on the
 * application. The first visible active modal widget it sees has its title and text recorded into
 * shared state and then gets the answer. If that widget is still the active modal one ten seconds
 * later, a second timer fails the test and closes it. The shared pointers outlive the answerer,
 * whose destructor only clears the alive flag that stops the polling.
 */
#include "Modal.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

bool PressButton(QWidget* dialog, const QString& button)
{
    for (QAbstractButton* candidate : dialog->findChildren<QAbstractButton*>()) {
        // Ampersands are stripped so "&Yes" matches "Yes"; hidden buttons are skipped, and the
        // first match in findChildren order wins.
        if (candidate->text().remove(u'&') == button && candidate->isVisible()) {
            candidate->click();
            return true;
        }
    }
    return false;
}

namespace {

// A message box's text; for another dialog its labels and list rows, a line
// each.
QString DialogText(QWidget* dialog)
{
    if (auto box = qobject_cast<QMessageBox*>(dialog))
        return box->text();
    QStringList lines;
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
        if (auto label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty())
            lines << label->text();
        else if (auto list = qobject_cast<QListWidget*>(child))
            for (int row = 0; row < list->count(); ++row)
                lines << list->item(row)->text();
    }
    return lines.join(u'\n');
}

// An answer that did not close its dialog would leave the test waiting in the
// dialog's loop until the runner kills it; the dialog is closed instead and the
// test fails at once.
void CloseIfLeftOpen(QWidget* modal)
{
    constexpr int GraceMs = 10000;
    // The QPointer becomes null if the dialog is deleted meanwhile; the check then returns early,
    // as it does when the dialog has closed or another modal is on top.
    QTimer::singleShot(GraceMs, qApp, [dialog = QPointer<QWidget>(modal)] {
        if (!dialog || !dialog->isVisible() || QApplication::activeModalWidget() != dialog)
            return;
        ADD_FAILURE() << "the answer left the dialog \"" << dialog->windowTitle().toStdString() << "\" open";
        if (auto box = qobject_cast<QDialog*>(dialog.data()))
            box->reject();
        else
            dialog->close();
    });
}

} // namespace

ModalAnswerer::ModalAnswerer(QString button, int timeoutMs)
{
    Arm([button](QWidget* dialog) { PressButton(dialog, button); }, timeoutMs);
}

ModalAnswerer::ModalAnswerer(std::function<void(QWidget*)> action, int timeoutMs)
{
    Arm(std::move(action), timeoutMs);
}

ModalAnswerer::~ModalAnswerer() { *FAlive = false; }

void ModalAnswerer::Arm(std::function<void(QWidget*)> action, int timeoutMs)
{
    auto timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, clock, timeoutMs, action, answered = FAnswered, title = FTitle, text = FText,
                      alive = FAlive] {
                         QWidget* modal = QApplication::activeModalWidget();
                         // This check comes first, so a destroyed answerer or an elapsed timeout
                         // ends the polling even while no dialog shows.
                         if (!*alive || clock->elapsed() > timeoutMs) {
                             timer->deleteLater();
                             return;
                         }
                         if (!modal || !modal->isVisible())
                             return;
                         // The timer stops before the action runs, so one answerer answers one
                         // dialog even if the action spins an event loop that would deliver
                         // another tick.
                         timer->stop();
                         timer->deleteLater();
                         *title = modal->windowTitle();
                         *text = DialogText(modal);
                         *answered = true;
                         action(modal);
                         CloseIfLeftOpen(modal);
                     });
    timer->start();
}
