/*
 * Keeps two lists of system icons for the whole run, one small and one large, whose sizes come
 * from the style when one exists. Each icon is made on first request: from its theme name, then
 * its fallback theme name, then Qt's generic icon for its standard kind. TSystemImageList binds to
 * one of the two lists by its image type and forwards size, count and icons, giving zero or a null
 * icon while unbound.
 */
#include "Systemimagelist.h"

#include "platform/namespace/Systemicons.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QStyle>

namespace {

QFileIconProvider::IconType ProviderType(TStandardIcon icon)
{
    // File, and any value not listed, falls through to the generic file icon.
    switch (icon) {
    case TStandardIcon::Folder:
        return QFileIconProvider::Folder;
    case TStandardIcon::Drive:
        return QFileIconProvider::Drive;
    case TStandardIcon::Computer:
        return QFileIconProvider::Computer;
    case TStandardIcon::Desktop:
        return QFileIconProvider::Desktop;
    case TStandardIcon::Trashcan:
        return QFileIconProvider::Trashcan;
    case TStandardIcon::Network:
        return QFileIconProvider::Network;
    case TStandardIcon::File:
        break;
    }
    return QFileIconProvider::File;
}

QIcon MakeIcon(const TSystemIcon& entry)
{
    for (const QString& name : {entry.ThemeName, entry.FallbackThemeName})
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    static const QFileIconProvider provider;
    return provider.icon(ProviderType(entry.Standard));
}

int StyleIconSize(QStyle::PixelMetric metric, int fallback)
{
    // Only a QApplication has a style; without one, the given fallback size (16 small, 32 large)
    // is used.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return application->style()->pixelMetric(metric);
    return fallback;
}

} // namespace

TSystemIconList& TSystemIconList::Small()
{
    // The size is fixed by the first call and kept for the rest of the run.
    static TSystemIconList list(StyleIconSize(QStyle::PM_SmallIconSize, 16));
    return list;
}

TSystemIconList& TSystemIconList::Large()
{
    static TSystemIconList list(StyleIconSize(QStyle::PM_LargeIconSize, 32));
    return list;
}

int TSystemIconList::Count() const
{
    return SystemIconCount();
}

QIcon TSystemIconList::Icon(int index) const
{
    if (index < 0 || index >= SystemIconCount())
        return {};
    // The cache grows only up to the index asked for: Icon(5) on an empty cache resizes it to 6
    // and makes only entry 5. A null entry means not made yet.
    if (size_t(index) >= FIcons.size())
        FIcons.resize(size_t(index) + 1);
    QIcon& icon = FIcons[size_t(index)];
    if (icon.isNull())
        icon = MakeIcon(SystemIconAt(index));
    return icon;
}

TSystemImageList::TSystemImageList(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("SystemImageList"));
}

void TSystemImageList::SetImageType(TSysImageType value)
{
    if (value == FImageType)
        return;
    FImageType = value;
    UpdateImageList();
}

void TSystemImageList::Loaded()
{
    UpdateImageList();
}

void TSystemImageList::UpdateImageList()
{
    // Any type other than silSmallIcons binds the large list.
    FHandle = FImageType == silSmallIcons ? &TSystemIconList::Small() : &TSystemIconList::Large();
    FShareImages = true;
}

int TSystemImageList::Width() const
{
    return FHandle ? FHandle->Width() : 0;
}

int TSystemImageList::Height() const
{
    return FHandle ? FHandle->Height() : 0;
}

int TSystemImageList::Count() const
{
    return FHandle ? FHandle->Count() : 0;
}

QIcon TSystemImageList::Icon(int index) const
{
    return FHandle ? FHandle->Icon(index) : QIcon();
}
