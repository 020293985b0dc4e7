#include "Modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

bool PressButton(QWidget* dialog, const QString& button)
{
    for (QAbstractButton* candidate : dialog->findChildren<QAbstractButton*>()) {
        if (candidate->text().remove(u'&') == button && candidate->isVisible()) {
            candidate->click();
            return true;
        }
    }
    return false;
}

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
                         if (!*alive || clock->elapsed() > timeoutMs) {
                             timer->deleteLater();
                             return;
                         }
                         if (!modal || !modal->isVisible())
                             return;
                         timer->stop();
                         timer->deleteLater();
                         *title = modal->windowTitle();
                         if (auto box = qobject_cast<QMessageBox*>(modal))
                             *text = box->text();
                         *answered = true;
                         action(modal);
                     });
    timer->start();
}
