#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

#include <functional>

// The file list of the panel as a virtual list: it shows the first
// ItemCount() names of a list it does not own, and asks for a row's caption
// and icon only when the row is painted.
class TFileNamesModel : public QAbstractListModel {
    Q_OBJECT
public:
    TFileNamesModel(const QStringList& names, QObject* parent);

    int ItemCount() const { return FCount; }
    // Shows the first `count` names (after the names changed).
    void SetItemCount(int count);
    // The icon of a row, asked when the row is drawn.
    std::function<QIcon(const QString& caption)> OnGetImage;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const QStringList& FNames;
    int FCount = 0;
};

class QLabel;

// The list view; while Tag is 1 (being refilled) it says "Loading...", and
// when the folder could not be read it says why where the names would be.
class TFilesListView : public QListView {
    Q_OBJECT
public:
    explicit TFilesListView(QWidget* parent = nullptr);

    int Tag = 0;
    // Called on a right-click, on the context-menu key and on Shift+F10, with
    // where the menu belongs on the screen.
    std::function<void(const QPoint& at)> OnContextPopup;
    // A double-click, with the row under the mouse (-1 for empty space).
    std::function<void(int row)> OnDblClick;
    int SelectedRow() const;
    // Shows `text` (the system's words for why the folder could not be read)
    // over the empty list, or nothing when it is empty.
    void SetNotice(const QString& text);
    QString Notice() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void PlaceNotice();
    QLabel* FNotice;
};
