#pragma once

#include "Configbase.h"
#include "Settingsschema.h"

#include <algorithm>
#include <functional>

class QAction;
class QMenu;
class QWidget;

// The recently opened files (RECENT section), most recent first, mirrored as
// the first entries of the Recent Files menu: menu entry i shows Items[i], the
// entries stand above Splitter, and at most MaxDisplayed of them are shown.
// Every entry's caption is the path exactly as stored; the path itself also
// travels in the action's data, which is what a click opens.
class TLectornRecentFiles : public TConfigBase {
public:
    TLectornRecentFiles();
    ~TLectornRecentFiles() override;

    QStringList Items;
    QMenu* Menu = nullptr;
    QAction* Splitter = nullptr;
    QAction* MoreItem = nullptr;
    int MaxAllowed = Settings::MaxRecentAllowed.defaultValue;
    int MaxDisplayed = Settings::MaxRecentDisplayed.defaultValue;
    std::function<void(const QString& path)> OnOpenFile;

    bool AddItem(const QString& path);
    void Add(const QString& path);
    bool MoveToFront(const QString& path);
    bool MoveToFront(qsizetype index);
    qsizetype IndexOf(const QString& path) const;
    void Delete(qsizetype index, bool save);
    void Clear();
    void SetMaxAllowed(int n);
    void SetMaxDisplayed(int n);
    // "Choose a File..." over `owner`, the window it is centred on.
    void ShowMoreDialog(QWidget* owner);
    void LoadStrings(const QStringList& values) override;
    void Save() override;
    void InsertMenuItem(const QString& path, qsizetype menuIndex);
    void MenuItemClick(QAction* sender);

protected:
    // Another running copy changed the list: shown as the file holds it.
    void Refresh(const QStringList& stored) override;
    // The file opened last is kept even when the stored limit is 0.
    int StoredLimit() const override { return std::max(MaxAllowed, 1); }

private:
    qsizetype SplitterIndex() const;
    void DestroyMenuItem(qsizetype menuIndex);
    // Gives the first ten items the keys 1 to 9 and 0, in their order.
    void NumberMenuItems();
};
