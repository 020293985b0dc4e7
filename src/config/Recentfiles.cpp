/*
 * Keeps the recent-files list and the menu entries above Splitter in step, so that entry i shows
 * Items[i]. Items holds the paths with the most recent first. Adding, moving, deleting and
 * clearing change Items, usually save it, and then insert, move or destroy the matching QAction.
 * AddItem appends in stored order while Loading, and otherwise merges a duplicate or prepends the
 * path; Add wraps it with a save. Every insertion and destruction of an entry ends in
 * NumberMenuItems, and InsertMenuItem also trims the menu back to MaxDisplayed entries.
 */
#include "Recentfiles.h"

#include "Recentfilesform.h"
#include "Utilfunctions.h"
#include "platform/Filenames.h"
#include "config/Settingsschema.h"
#include "platform/Inifile.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

TLectornRecentFiles::TLectornRecentFiles() : TConfigBase(Settings::RecentSection) {}

TLectornRecentFiles::~TLectornRecentFiles() = default;

qsizetype TLectornRecentFiles::SplitterIndex() const
{
    // Gives -1 without a menu or splitter; otherwise gives the count of recent entries, since they
    // are the actions before the splitter.
    return Menu && Splitter ? Menu->actions().indexOf(Splitter) : -1;
}

void TLectornRecentFiles::DestroyMenuItem(qsizetype menuIndex)
{
    // Deleting a QAction takes it out of the menu. An index outside the menu's actions deletes
    // nothing, but the entries are still renumbered.
    const QList<QAction*> actions = Menu->actions();
    if (menuIndex >= 0 && menuIndex < actions.size())
        delete actions[menuIndex];
    NumberMenuItems();
}

// An "&" of the path is doubled, so that it shows as itself and not as the
// key of the item.
void TLectornRecentFiles::NumberMenuItems()
{
    const QList<QAction*> actions = Menu->actions();
    const qsizetype items = Splitter ? SplitterIndex() : actions.size();
    for (qsizetype index = 0; index < items && index < actions.size(); ++index) {
        QString shown = actions[index]->data().toString().replace(u'&', QStringLiteral("&&"));
        // The keys run 1 to 9 and then 0: index 9 gives (9 + 1) % 10 = 0, and "a&b" at index 2
        // shows as "&3 a&&b".
        if (index < 10)
            shown.prepend(QStringLiteral("&%1 ").arg((index + 1) % 10));
        actions[index]->setText(shown);
    }
}

bool TLectornRecentFiles::AddItem(const QString& path)
{
    // A line break cannot be stored in the list's INI line: such a name is
    // left out rather than stored as another path.
    if (!IsRegularFile(path) || path.contains(u'\n') || path.contains(u'\r'))
        return false;
    // While loading, the stored order is already most recent first, so each path goes after the
    // ones before it, just above the splitter. A path past MaxDisplayed only makes the "more" item
    // visible. Duplicates are not merged here.
    if (Loading) {
        if (Items.size() >= MaxAllowed)
            return false;
        Items.append(path);
        const qsizetype index = Items.size() - 1;
        if (index < MaxDisplayed) {
            if (Splitter)
                InsertMenuItem(path, SplitterIndex());
        } else if (MoreItem) {
            MoreItem->setVisible(true);
        }
        return true;
    }
    // A path already listed moves to the front instead of being added twice. At index 0 nothing
    // moves, yet returning true still lets Add save.
    const qsizetype existing = IndexOf(path);
    if (existing != -1) {
        MoveToFront(existing);
        return true;
    }
    // A full list loses its oldest path without saving, because Add saves right after.
    if (Items.size() >= MaxAllowed)
        Delete(Items.size() - 1, false);
    Items.prepend(path);
    InsertMenuItem(path, 0);
    return true;
}

void TLectornRecentFiles::Add(const QString& path)
{
    if (AddItem(path))
        Save();
}

bool TLectornRecentFiles::MoveToFront(const QString& path)
{
    return MoveToFront(IndexOf(path));
}

bool TLectornRecentFiles::MoveToFront(qsizetype index)
{
    // Index 0 is already first, and -1 is what IndexOf gives for an unknown path; both return
    // false.
    if (index <= 0 || index >= Items.size())
        return false;
    Items.move(index, 0);
    Save();
    if (Menu) {
        const QList<QAction*> actions = Menu->actions();
        // A shown entry is moved to the top. A path past MaxDisplayed has no action, so a new one
        // is inserted at the top, and InsertMenuItem destroys the entry pushed off the end.
        if (index < MaxDisplayed && index < actions.size()) {
            QAction* item = actions[index];
            Menu->removeAction(item);
            Menu->insertAction(Menu->actions().value(0), item);
            NumberMenuItems();
        } else {
            InsertMenuItem(Items[0], 0);
        }
    }
    return true;
}

qsizetype TLectornRecentFiles::IndexOf(const QString& path) const
{
    for (qsizetype i = 0; i < Items.size(); ++i)
        if (SamePath(Items[i], path))
            return i;
    return -1;
}

void TLectornRecentFiles::Delete(qsizetype index, bool save)
{
    if (index < 0 || index >= Items.size())
        return;
    Items.removeAt(index);
    if (save)
        Save();
    // The item index is also the menu index; paths past MaxDisplayed have no entry to destroy.
    if (Menu && index < MaxDisplayed)
        DestroyMenuItem(index);
}

void TLectornRecentFiles::Clear()
{
    if (Items.isEmpty())
        return;
    Items.clear();
    Save();
    if (Menu) {
        // Every entry above the splitter is destroyed before the submenu's own action is hidden.
        if (Splitter)
            while (SplitterIndex() > 0)
                DestroyMenuItem(0);
        Menu->menuAction()->setVisible(false);
    }
}

void TLectornRecentFiles::SetMaxAllowed(int n)
{
    // Fit clamps into 5..100, so 3 becomes 5 and 200 becomes 100. The oldest paths, at the end,
    // are dropped, and the list is saved only when some were dropped.
    MaxAllowed = Settings::MaxRecentAllowed.Fit(n);
    if (Items.size() <= MaxAllowed)
        return;
    while (Items.size() > MaxAllowed)
        Items.removeLast();
    Save();
}

void TLectornRecentFiles::SetMaxDisplayed(int n)
{
    // The value is fitted into 5..25. Entries past the new count are destroyed, and none are
    // added.
    MaxDisplayed = Settings::MaxRecentDisplayed.Fit(n);
    if (Menu && Splitter)
        while (SplitterIndex() > MaxDisplayed)
            DestroyMenuItem(MaxDisplayed);
}

void TLectornRecentFiles::ShowMoreDialog(QWidget* owner)
{
    TRecentFilesForm dialog(owner);
    dialog.SetFiles(Items);
    // The dialog accepts only with a line selected, so a path is passed on only after a choice.
    if (dialog.exec() == QDialog::Accepted && OnOpenFile)
        OnOpenFile(dialog.GetSelectedFile());
}

void TLectornRecentFiles::LoadStrings(const QStringList& values)
{
    Clear();
    // Taken as stored, 0 included, but never below 0 or above what the
    // settings dialog offers: a negative count would destroy the menu's
    // separator or never end trimming it.
    MaxAllowed = std::clamp(Settings::ReadStored(*IniFile, Settings::MaxRecentAllowed), 0,
                            Settings::MaxRecentAllowed.maximum);
    MaxDisplayed = std::clamp(Settings::ReadStored(*IniFile, Settings::MaxRecentDisplayed), 0,
                              Settings::MaxRecentDisplayed.maximum);
    // Paths that AddItem rejects (not a regular file, a line break, or past MaxAllowed) are
    // dropped, so the list saved below is shorter than the one read.
    for (const QString& value : values)
        AddItem(value);
    if (Menu)
        Menu->menuAction()->setVisible(SplitterIndex() > 0);
    // The obsolete MaxRecent key is removed, and the file is written at once.
    if (Settings::Exists(*IniFile, Settings::MaxRecent)) {
        Settings::Remove(*IniFile, Settings::MaxRecent);
        IniFile->UpdateFile();
    }
    if (Items.size() != values.size())
        Save();
}

void TLectornRecentFiles::Save()
{
    SaveStrings(Items);
}

void TLectornRecentFiles::InsertMenuItem(const QString& path, qsizetype menuIndex)
{
    if (!Menu)
        return;
    // The menu is the action's parent and the connection's context object, so both end with the
    // menu.
    auto* item = new QAction(path, Menu);
    item->setData(path);
    QObject::connect(item, &QAction::triggered, Menu, [this, item] { MenuItemClick(item); });
    // value() gives nullptr for an index past the end, and inserting before nullptr appends, so
    // the entry lands last.
    Menu->insertAction(Menu->actions().value(menuIndex), item);
    Menu->menuAction()->setVisible(true);
    NumberMenuItems();
    if (!Splitter)
        return;
    // Entries pushed past MaxDisplayed by this insertion are destroyed.
    while (SplitterIndex() > MaxDisplayed)
        DestroyMenuItem(MaxDisplayed);
}

void TLectornRecentFiles::MenuItemClick(QAction* sender)
{
    if (OnOpenFile)
        OnOpenFile(sender->data().toString());
}

void TLectornRecentFiles::Refresh(const QStringList& stored)
{
    // The first StoredLimit paths, at least one, replace Items. Without both a menu and a
    // splitter, only Items change.
    Items = stored.mid(0, StoredLimit());
    if (!Menu || !Splitter)
        return;
    // The menu is rebuilt from scratch: all entries above the splitter go, then the first
    // MaxDisplayed paths are inserted in order.
    while (SplitterIndex() > 0)
        DestroyMenuItem(0);
    for (qsizetype i = 0; i < Items.size() && i < MaxDisplayed; ++i)
        InsertMenuItem(Items[i], i);
    if (Items.size() > MaxDisplayed && MoreItem)
        MoreItem->setVisible(true);
    Menu->menuAction()->setVisible(SplitterIndex() > 0);
}
