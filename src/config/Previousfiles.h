#pragma once

#include "Configbase.h"

#include <QList>

#include <functional>

// The documents open in the program (PREVIOUS section), most recently
// activated first, reopened at the next start in the stored order with the
// first of them (the one that was active) brought to the front. While
// "LoadPrevious" is on they are recorded as they change (Record), so a
// program that ends without closing (a crash, a power cut) still reopens them;
// each document's caret is kept beside them, in PREVIOUSCARETS. Another
// running copy's documents stay in the list: each copy adds and removes only
// its own.
class TLectornPreviousFiles : public TConfigBase {
public:
    TLectornPreviousFiles();

    struct TOpenDocument {
        QString Path;
        // Where the caret stands, from 1; 0 when unknown.
        int Line = 0;
        int Column = 0;
    };

    std::function<void(const QString& path)> OnOpenFile;
    // The open documents, most recently activated first.
    std::function<QList<TOpenDocument>()> OnListOpenFiles;
    // Puts the caret of the open document `path` at line and column (from 1).
    std::function<void(const QString& path, int line, int column)> OnPlaceCaret;
    // Brings the open document `path` to the front.
    std::function<void(const QString& path)> OnShowFile;

    void LoadStrings(const QStringList& values) override;
    // At exit: records the open documents one last time, or removes both
    // sections when "LoadPrevious" is off.
    void Save() override;
    // Writes the open documents and their carets when "LoadPrevious" is on;
    // nothing while the list is loading.
    void Record();

private:
    // The paths this copy recorded last: those gone from its documents since
    // were closed here and leave the file.
    QStringList FRecorded;
};

// A PREVIOUSCARETS entry: "line,column,path".
QString CaretEntry(const QString& path, int line, int column);
// False when `entry` is not one.
bool ParseCaretEntry(const QString& entry, QString& path, int& line, int& column);
