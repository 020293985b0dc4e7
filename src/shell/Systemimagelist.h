#pragma once

// An image list that shows the system icon list (platform/namespace/
// Systemicons): views that show shell items take it as their image list and
// use the namespace's icon indexes as image indexes. It only refers to the
// shared list of its size; destroying it leaves that list to its other users.

#include <QIcon>
#include <QObject>

enum TSysImageType { silSmallIcons, silLargeIcons };

// The shared icons of one size, made from the icon theme as they are first
// asked for. Lives for the whole run.
class TSystemIconList {
public:
    static TSystemIconList& Small();
    static TSystemIconList& Large();

    int Width() const { return FSize; }
    int Height() const { return FSize; }
    int Count() const;
    // The icon at a system icon index; a null icon out of range.
    QIcon Icon(int index) const;

private:
    explicit TSystemIconList(int size) : FSize(size) {}
    int FSize;
    mutable std::vector<QIcon> FIcons; // made on demand, by index
};

class TSystemImageList : public QObject {
    Q_OBJECT
public:
    explicit TSystemImageList(QObject* owner = nullptr);

    TSysImageType ImageType() const { return FImageType; }
    void SetImageType(TSysImageType value);
    // Called once the owner has set its properties up: binds the list.
    void Loaded();
    // Binds the system list of the current type.
    void UpdateImageList();

    // The bound system list, or null before the first binding.
    TSystemIconList* Handle() const { return FHandle; }
    bool ShareImages() const { return FShareImages; }
    int Width() const;
    int Height() const;
    int Count() const;
    // The icon at `index`; a null icon when unbound or out of range.
    QIcon Icon(int index) const;

private:
    TSysImageType FImageType = silSmallIcons;
    TSystemIconList* FHandle = nullptr;
    bool FShareImages = false;
};
