#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// Answers the next modal dialog that appears: a timer waits for the active
// modal widget, records its title and text, and presses the button whose text
// (without "&") equals `button`. Call before the code that shows the dialog.
class ModalAnswerer {
public:
    explicit ModalAnswerer(QString button, int timeoutMs = 5000);
    // Runs `action` on the dialog instead of pressing a button.
    explicit ModalAnswerer(std::function<void(QWidget*)> action, int timeoutMs = 5000);
    ~ModalAnswerer();

    bool Answered() const { return *FAnswered; }
    QString Title() const { return *FTitle; }
    QString Text() const { return *FText; }

private:
    void Arm(std::function<void(QWidget*)> action, int timeoutMs);
    std::shared_ptr<bool> FAnswered = std::make_shared<bool>(false);
    std::shared_ptr<QString> FTitle = std::make_shared<QString>();
    std::shared_ptr<QString> FText = std::make_shared<QString>();
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// Presses the button with the given text (without "&") in `dialog`; false
// when it has none.
bool PressButton(QWidget* dialog, const QString& button);
