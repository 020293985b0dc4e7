/*
 * Stores the open documents of each running copy in one shared section and their carets in a
 * second one. LoadStrings reopens the stored documents through the callbacks, places their carets
 * and shows the first. Record, and Save at exit, write this copy's documents while keeping those
 * that other copies listed. FRecorded links successive Records: a path it held that is no longer
 * open was closed here and leaves the file.
 */
#include "Previousfiles.h"

#include "config/Settingsschema.h"
#include "platform/Inifile.h"

#include <QSet>

namespace {

const QString Carets = Settings::PreviousCaretsSection;

bool LoadPreviousOn(const TIniFile& ini)
{
    return Settings::Read(ini, Settings::LoadPrevious);
}

} // namespace

QString CaretEntry(const QString& path, int line, int column)
{
    // The path goes last so that commas in it survive, since ParseCaretEntry splits only at the
    // first two.
    return QStringLiteral("%1,%2,%3").arg(line).arg(column).arg(path);
}

bool ParseCaretEntry(const QString& entry, QString& path, int& line, int& column)
{
    const qsizetype first = entry.indexOf(u',');
    const qsizetype second = first < 0 ? -1 : entry.indexOf(u',', first + 1);
    if (second < 0)
        return false;
    bool lineOk = false, columnOk = false;
    line = entry.left(first).toInt(&lineOk);
    column = entry.mid(first + 1, second - first - 1).toInt(&columnOk);
    path = entry.mid(second + 1);
    return lineOk && columnOk && line >= 1 && column >= 1 && !path.isEmpty();
}

TLectornPreviousFiles::TLectornPreviousFiles() : TConfigBase(Settings::PreviousSection) {}

void TLectornPreviousFiles::LoadStrings(const QStringList& values)
{
    FRecorded = values;
    // Without OnOpenFile nothing is reopened, so carets are not placed and no document is shown
    // either.
    if (!OnOpenFile)
        return;
    for (const QString& path : values)
        OnOpenFile(path);
    if (OnPlaceCaret) {
        QStringList entries;
        IniFile->ReadSectionValues(Carets, entries);
        for (const QString& entry : entries) {
            QString path;
            int line = 0, column = 0;
            // Caret values are read with their keys; the text after the first "=" is the entry.
            if (ParseCaretEntry(entry.mid(entry.indexOf(u'=') + 1), path, line, column))
                OnPlaceCaret(path, line, column);
        }
    }
    // The document that was active at the end is in front again.
    if (OnShowFile && !values.isEmpty())
        OnShowFile(values.first());
}

void TLectornPreviousFiles::Save()
{
    if (LoadPreviousOn(*IniFile)) {
        Record();
        return;
    }
    const TIniFile::Batch batch(*IniFile);
    IniFile->EraseSection(Section);
    IniFile->EraseSection(Carets);
}

void TLectornPreviousFiles::Record()
{
    // Returns during Load, while documents are being reopened from this very list.
    if (Loading || !IniFile || !LoadPreviousOn(*IniFile))
        return;
    QList<TOpenDocument> documents = OnListOpenFiles ? OnListOpenFiles() : QList<TOpenDocument>();
    // A line break cannot be stored in the list's INI line: such a name is
    // left out rather than stored as another path.
    documents.removeIf([](const TOpenDocument& document) { return !StorableInList(document.Path); });
    QStringList mine;
    for (const TOpenDocument& document : documents)
        mine << document.Path;
    const QSet<QString> mineSet(mine.cbegin(), mine.cend());
    QSet<QString> closedHere(FRecorded.cbegin(), FRecorded.cend());
    // With FRecorded [a,b] and open documents [c,a], closedHere is {b}, and a file holding [a,b,x]
    // becomes [c,a,x], x being another copy's.
    closedHere.subtract(mineSet);

    const TIniFile::Batch batch(*IniFile);
    // This copy's documents first, in their order; another copy's after them.
    const QStringList stored = IniFile->EditSectionValues(Section, [mine, mineSet, closedHere](QStringList& values) {
        QStringList merged = mine;
        for (const QString& path : values)
            if (!mineSet.contains(path) && !closedHere.contains(path))
                merged << path;
        if (merged == values)
            return false;
        values = merged;
        return true;
    });
    QStringList carets;
    for (const TOpenDocument& document : documents)
        if (document.Line > 0 && document.Column > 0)
            carets << CaretEntry(document.Path, document.Line, document.Column);
    // A caret of another copy is kept only while its path is still in the list just written.
    const QSet<QString> listed(stored.cbegin(), stored.cend());
    IniFile->EditSectionValues(Carets, [carets, mineSet, listed](QStringList& values) {
        QStringList merged = carets;
        for (const QString& entry : values) {
            QString path;
            int line = 0, column = 0;
            // Another copy's documents keep theirs while they stay listed.
            if (ParseCaretEntry(entry, path, line, column) && !mineSet.contains(path) && listed.contains(path))
                merged << entry;
        }
        if (merged == values)
            return false;
        values = merged;
        return true;
    });
    FRecorded = mine;
}
