#pragma once

#include "settings/Entrylisteditor.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

// Drives an extension list through a script of steps, each a word:
// "sel:N" selects row N by mouse, "below" clicks under the last row,
// "type:TEXT" replaces the edit's text, and "add", "replace", "remove", "up",
// "down" click that button when it is enabled.
inline void RunEntryScript(TEntryListEditor& editor, const QStringList& steps)
{
    for (const QString& step : steps) {
        if (step.startsWith("sel:")) {
            const QRect rect = editor.List->visualItemRect(editor.List->item(step.mid(4).toInt()));
            QTest::mouseClick(editor.List->viewport(), Qt::LeftButton, {}, rect.center());
        } else if (step == "below") {
            QTest::mouseClick(editor.List->viewport(), Qt::LeftButton, {},
                              QPoint(5, editor.List->viewport()->height() - 2));
        } else if (step.startsWith("type:")) {
            editor.Edit->setText(step.mid(5));
        } else {
            QPushButton* button = step == "add"       ? editor.AddButton
                                  : step == "replace" ? editor.ReplaceButton
                                  : step == "remove"  ? editor.RemoveButton
                                  : step == "up"      ? editor.UpButton
                                                      : editor.DownButton;
            if (button->isEnabled())
                button->click();
        }
    }
}

// The enabled buttons as one word each: "Add Replace Remove Up Down".
inline QString EnabledButtons(const TEntryListEditor& editor)
{
    QStringList enabled;
    const std::pair<QPushButton*, const char*> buttons[] = {{editor.AddButton, "Add"},
                                                           {editor.ReplaceButton, "Replace"},
                                                           {editor.RemoveButton, "Remove"},
                                                           {editor.UpButton, "Up"},
                                                           {editor.DownButton, "Down"}};
    for (const auto& [button, name] : buttons)
        if (button->isEnabled())
            enabled << name;
    return enabled.join(' ');
}
