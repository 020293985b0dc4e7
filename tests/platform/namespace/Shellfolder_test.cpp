/*
 * Tests the shell namespace over the fixture's private home: special folders, enumeration,
 * attributes, and paths parsed into a Computer item, a volume item and one item per folder. It
 * also covers comparison, desktop and Computer contents, crafted items, display-name fall-backs
 * and system icon indexes. Lists returned by ParseDisplayName, MakeItemIDList or
 * GetSpecialFolderInfo belong to the caller and are held in TOwned; items from an enumeration are
 * freed with ILFree one by one.
 */
#include "Namespacefixture.h"

#include "platform/namespace/Shellfolder.h"
#include "platform/namespace/Shellnames.h"
#include "platform/namespace/Systemicons.h"

#include <QStringList>

#include <algorithm>

namespace {

using TOwned = TOwnedItemIDList;

// The in-folder names an enumeration yields, sorted.
QStringList Names(const TShellFolder& folder, unsigned flags)
{
    QStringList names;
    auto items = folder.EnumObjects(flags);
    // A refused enumeration gives the "<refused>" entry, so it differs from an empty folder, which
    // gives an empty list.
    if (!items)
        return {QStringLiteral("<refused>")};
    items->Reset();
    // Next returns null when the enumeration is done, and each item it returns belongs to the
    // caller.
    while (PItemIDList item = items->Next()) {
        // Names are taken relative to the enumerated folder, so each is the bare in-folder name.
        names << GetDisplayName(item, SHGDN_INFOLDER, &folder);
        ILFree(item);
    }
    names.sort();
    return names;
}

std::unique_ptr<TShellFolder> BindPath(const QString& path)
{
    const auto desktop = SHGetDesktopFolder();
    // The absolute path is parsed from the desktop; if it cannot be parsed, nothing is bound and
    // the result is null.
    TOwned list(desktop->ParseDisplayName(path));
    return list ? desktop->BindToObject(list.get()) : nullptr;
}

class ShellFolderTest : public NamespaceFixture {};

TEST_F(ShellFolderTest, SpecialFoldersNameTheDesktopComputerTrashAndNetwork)
{
    // A located folder has a list and non-negative image indexes, and only the two desktop ids
    // carry a path. The id 5 case expects no list, no path and negative indexes.
    struct Case {
        int csidl;
        QString path;
        bool located;
    } cases[] = {
        {CSIDL_DESKTOP, Desktop, true},   {CSIDL_DESKTOPDIRECTORY, Desktop, true}, {CSIDL_DRIVES, QString(), true},
        {CSIDL_BITBUCKET, QString(), true}, {CSIDL_NETWORK, QString(), true},      {5, QString(), false},
    };
    for (const Case& c : cases) {
        TPathInfo info = GetSpecialFolderInfo(c.csidl);
        // Takes ownership even when Pidl is null.
        TOwned owned(info.Pidl);
        EXPECT_EQ(info.Path, c.path) << c.csidl;
        EXPECT_EQ(info.Pidl != nullptr, c.located) << c.csidl;
        EXPECT_TRUE(info.DisplayName.isEmpty()) << c.csidl;
        EXPECT_EQ(info.ImageIndex >= 0, c.located) << c.csidl;
        EXPECT_EQ(info.SelectedIndex >= 0, c.located) << c.csidl;
    }
    const TPathInfo desktop = GetSpecialFolderInfo(CSIDL_DESKTOP);
    TOwned owned(desktop.Pidl);
    // The desktop is the root, so its list is only the 2-byte terminator.
    EXPECT_EQ(ILGetSize(desktop.Pidl), 2u);
    const TPathInfo network = GetSpecialFolderInfo(CSIDL_NETWORK);
    TOwned ownedNetwork(network.Pidl);
    // Without a folder to ask, the network item has no name; with the root folder it is called
    // "Network".
    EXPECT_EQ(GetDisplayName(network.Pidl, SHGDN_NORMAL, nullptr), QStringLiteral(""));
    const auto root = SHGetDesktopFolder();
    EXPECT_EQ(GetDisplayName(network.Pidl, SHGDN_NORMAL, root.get()), QStringLiteral("Network"));
    // Binding to the network succeeds, but its enumeration is refused.
    EXPECT_EQ(Names(*root->BindToObject(network.Pidl), SHCONTF_FOLDERS), QStringList{QStringLiteral("<refused>")});
}

TEST_F(ShellFolderTest, DesktopIsHomeWhenThereIsNoDesktopFolder)
{
    QDir(Desktop).removeRecursively();
    // With no Desktop folder, the desktop directory falls back to home.
    EXPECT_EQ(DesktopDirectory(), Home);
    const TPathInfo info = GetSpecialFolderInfo(CSIDL_DESKTOP);
    TOwned owned(info.Pidl);
    EXPECT_EQ(info.Path, Home);
}

TEST_F(ShellFolderTest, EnumeratesFoldersWithOrWithoutHiddenOnesAndNeverFiles)
{
    const QString root = MakeFolder("tree");
    for (const char* name : {"b", "A", ".git", "with space"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(name));
    // The temporary QFile closes at the end of the statement, leaving an empty file.
    QFile(root + QStringLiteral("/file.txt")).open(QIODevice::WriteOnly);
    ::symlink("b", QFile::encodeName(root + QStringLiteral("/link-to-b")).constData());
    ::symlink("file.txt", QFile::encodeName(root + QStringLiteral("/link-to-file")).constData());
    ::symlink("missing", QFile::encodeName(root + QStringLiteral("/dangling")).constData());
    const auto folder = BindPath(root);
    ASSERT_NE(folder, nullptr);
    // A link to a folder counts as a folder, and .git appears only when hidden items are asked
    // for. The sort is case-sensitive, so "A" comes before "b".
    EXPECT_EQ(Names(*folder, SHCONTF_FOLDERS),
              (QStringList{"A", "b", "link-to-b", "with space"}));
    EXPECT_EQ(Names(*folder, SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN),
              (QStringList{".git", "A", "b", "link-to-b", "with space"}));
    // Files, a link to a file and a dangling link are all non-folders.
    EXPECT_EQ(Names(*folder, SHCONTF_NONFOLDERS), (QStringList{"dangling", "file.txt", "link-to-file"}));
}

TEST_F(ShellFolderTest, ALinkLoopListsOnceAndAnUnreadableFolderListsNothing)
{
    const QString root = MakeFolder("loop");
    ::symlink(".", QFile::encodeName(root + QStringLiteral("/self")).constData());
    const auto folder = BindPath(root);
    ASSERT_NE(folder, nullptr);
    // The link to "." is listed once as itself, not followed into a loop.
    EXPECT_EQ(Names(*folder, SHCONTF_FOLDERS), QStringList{"self"});
    TOwned self(folder->ParseDisplayName(QStringLiteral("self")));
    EXPECT_EQ(folder->GetAttributesOf(self.get(), SFGAO_LINK | SFGAO_HASSUBFOLDER),
              unsigned(SFGAO_LINK | SFGAO_HASSUBFOLDER));

    const QString closed = MakeFolder("closed/inner");
    ::chmod(QFile::encodeName(Folder.filePath("closed")).constData(), 0);
    const QString closedPath = Folder.filePath("closed");
    // Mode 0 does not stop a root process, so the check runs as the ordinary user, whom the
    // fixture's 0755 lets into the folder. Binding still works, but the enumeration is refused and
    // no subfolder is reported.
    EXPECT_TRUE(AsOrdinaryUser([&] {
        const auto desktop = SHGetDesktopFolder();
        TOwned list(desktop->ParseDisplayName(closedPath));
        auto bound = list ? desktop->BindToObject(list.get()) : nullptr;
        return bound && !bound->EnumObjects(SHCONTF_FOLDERS) &&
               desktop->GetAttributesOf(list.get(), SFGAO_HASSUBFOLDER) == 0;
    }));
    ::chmod(QFile::encodeName(closedPath).constData(), 0755);
}

TEST_F(ShellFolderTest, AttributesSayFileSystemSubfoldersAndLinksButNeverShare)
{
    MakeFolder("attr/parent/child");
    MakeFolder("attr/empty");
    ::symlink("parent", QFile::encodeName(Folder.filePath("attr/shortcut")).constData());
    const auto folder = BindPath(Folder.filePath("attr"));
    ASSERT_NE(folder, nullptr);
    // The mask asks for four flags; SFGAO_SHARE is expected in none of the results.
    const unsigned all = SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER | SFGAO_LINK | SFGAO_SHARE;
    struct Case {
        const char* name;
        unsigned expected;
    } cases[] = {{"parent", SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER},
                 {"empty", SFGAO_FILESYSTEM},
                 {"shortcut", SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER | SFGAO_LINK}};
    for (const Case& c : cases) {
        TOwned item(folder->ParseDisplayName(QLatin1String(c.name)));
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(folder->GetAttributesOf(item.get(), all), c.expected) << c.name;
        // The result is limited to the flags asked for, so asking for only SFGAO_FILESYSTEM
        // returns just that bit.
        EXPECT_EQ(folder->GetAttributesOf(item.get(), SFGAO_FILESYSTEM), unsigned(SFGAO_FILESYSTEM)) << c.name;
    }
    const auto desktop = SHGetDesktopFolder();
    TOwned computer(MakeItemIDList(sikComputer, {}));
    // The virtual Computer item has subfolders but is not part of the file system.
    EXPECT_EQ(desktop->GetAttributesOf(computer.get(), all), unsigned(SFGAO_HASSUBFOLDER));
}

TEST_F(ShellFolderTest, ParsesAPathIntoComputerVolumeAndFoldersAndNamesItBack)
{
    const QString deep = MakeFolder("a/b c/d");
    const auto desktop = SHGetDesktopFolder();
    // A trailing slash is accepted. The list holds the Computer item, the "/" volume item, and
    // then items a, "b c" and d.
    TOwned list(desktop->ParseDisplayName(deep + QStringLiteral("/")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ItemKind(list.get()), sikComputer);
    EXPECT_EQ(ItemKind(ILGetNext(list.get())), sikVolume);
    EXPECT_EQ(ItemName(ILGetNext(list.get())), "/");
    EXPECT_EQ(ItemName(ILFindLastID(list.get())), "d");
    // The path comes back without the trailing slash.
    EXPECT_EQ(GetPathFromPidl(list.get()), deep);
    const TFilePathList names = GetDisplayNames(list.get(), nullptr);
    EXPECT_EQ(names.DisplayName, QStringLiteral("d"));
    EXPECT_EQ(names.ParsingName, deep);
    EXPECT_EQ(names.InFolderName, QStringLiteral("d"));

    // Parsing fails when any component is missing, or when the string is empty.
    EXPECT_EQ(desktop->ParseDisplayName(deep + QStringLiteral("/missing")), nullptr);
    EXPECT_EQ(desktop->ParseDisplayName(QString()), nullptr);
    EXPECT_EQ(GetPathFromPidl(nullptr), QString());

    // Relative to a folder: a path below it, or a name in it.
    const auto a = BindPath(Folder.filePath("a"));
    // A relative path may run several levels deep and contain spaces; the parsing name is still
    // the absolute path.
    TOwned relative(a->ParseDisplayName(QStringLiteral("b c/d")));
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(GetDisplayName(relative.get(), SHGDN_FORPARSING, a.get()), deep);
    // An absolute path outside the folder cannot be parsed by that folder.
    EXPECT_EQ(a->ParseDisplayName(Folder.filePath("elsewhere")), nullptr);
    TOwned bc(a->ParseDisplayName(QStringLiteral("b c")));
    const auto bound = a->BindToObject(bc.get());
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(Names(*bound, SHCONTF_FOLDERS), QStringList{"d"});
}

TEST_F(ShellFolderTest, ComparesListsByTheObjectTheyName)
{
    const QString target = MakeFolder("same/target");
    MakeFolder("same/other");
    ::symlink("target", QFile::encodeName(Folder.filePath("same/alias")).constData());
    const auto desktop = SHGetDesktopFolder();
    TOwned a(desktop->ParseDisplayName(target));
    TOwned alias(desktop->ParseDisplayName(Folder.filePath("same/alias")));
    TOwned other(desktop->ParseDisplayName(Folder.filePath("same/other")));
    TOwned computer1(MakeItemIDList(sikComputer, {}));
    TOwned computer2(MakeItemIDList(sikComputer, {}));
    TOwned trash(MakeItemIDList(sikTrash, {}));
    // Lists are equal when they name the same object, so a symlink equals its target.
    EXPECT_TRUE(ILIsEqual(a.get(), alias.get()));
    EXPECT_FALSE(ILIsEqual(a.get(), other.get()));
    // Two separately built Computer items are equal.
    EXPECT_TRUE(ILIsEqual(computer1.get(), computer2.get()));
    EXPECT_FALSE(ILIsEqual(computer1.get(), trash.get()));
    EXPECT_NE(desktop->CompareIDs(0, a.get(), other.get()), 0);
}

TEST_F(ShellFolderTest, DesktopListsItsFoldersAndComputerListsTheVolumes)
{
    QDir().mkpath(Desktop + QStringLiteral("/project"));
    // The \040 escape in the mount table appears as a space in the volume's name.
    WriteMountTable("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                    "40 22 8:17 / /media/usb\\040key rw - vfat /dev/sdb1 rw\n");
    const auto desktop = SHGetDesktopFolder();
    // The virtual Computer, Network and Trash items are listed alongside the folders of the
    // Desktop directory.
    EXPECT_EQ(Names(*desktop, SHCONTF_FOLDERS), (QStringList{"Computer", "Network", "Trash", "project"}));
    TOwned computerList(MakeItemIDList(sikComputer, {}));
    const auto computer = desktop->BindToObject(computerList.get());
    EXPECT_EQ(Names(*computer, SHCONTF_FOLDERS), (QStringList{"/", "/media/usb key"}));
    // A desktop item is a folder of the desktop directory.
    TOwned project(desktop->ParseDisplayName(QStringLiteral("project")));
    EXPECT_EQ(GetPathFromPidl(project.get()), Desktop + QStringLiteral("/project"));
    EXPECT_EQ(desktop->GetAttributesOf(project.get(), SFGAO_FILESYSTEM), unsigned(SFGAO_FILESYSTEM));
}

TEST_F(ShellFolderTest, ForgedItemsLeadNowhere)
{
    const auto desktop = SHGetDesktopFolder();
    // Crafted folder names such as "..", "." or a name holding a slash never map to a path or bind
    // to a folder.
    for (const QByteArray& name : {QByteArray(".."), QByteArray("a/b"), QByteArray(), QByteArray(".")}) {
        TOwned item(MakeItemIDList(sikFolder, name));
        EXPECT_EQ(GetPathFromPidl(item.get()), QString()) << name.constData();
        EXPECT_EQ(desktop->BindToObject(item.get()), nullptr) << name.constData();
    }
    // A volume item placed directly under the desktop, with no Computer item before it, maps to no
    // path.
    TOwned volumeOnDesktop(MakeItemIDList(sikVolume, "/"));
    EXPECT_EQ(GetPathFromPidl(volumeOnDesktop.get()), QString());
}

// A folder that has no normal name for anything, to see the fall-backs.
class NamelessFolder : public TShellFolder {
public:
    PItemIDList ParseDisplayName(const QString&) const override { return nullptr; }
    std::unique_ptr<TEnumIDList> EnumObjects(unsigned) const override { return nullptr; }
    unsigned GetAttributesOf(PCItemIDList, unsigned) const override { return 0; }
    // Gives a name only for SHGDN_FORPARSING, so every other request has to fall back.
    std::optional<QString> GetDisplayNameOf(PCItemIDList, unsigned flags) const override
    {
        if (flags == SHGDN_FORPARSING)
            return QStringLiteral("/parsed/name");
        return std::nullopt;
    }
    std::unique_ptr<TShellFolder> BindToObject(PCItemIDList) const override { return nullptr; }
    int CompareIDs(long, PCItemIDList, PCItemIDList) const override { return 1; }
};

TEST_F(ShellFolderTest, AMissingNormalNameFallsBackToTheParsingName)
{
    TOwned item(MakeItemIDList(sikFolder, "x"));
    const NamelessFolder folder;
    // With no folder to ask, the name is empty.
    EXPECT_EQ(GetDisplayName(item.get(), SHGDN_NORMAL, nullptr), QString());
    // When the folder has no normal name, its parsing name is used instead.
    EXPECT_EQ(GetDisplayName(item.get(), SHGDN_NORMAL, &folder), QStringLiteral("/parsed/name"));
    // The in-folder name has no fall-back and stays empty.
    EXPECT_EQ(GetDisplayName(item.get(), SHGDN_INFOLDER, &folder), QString());
    const TFilePathList names = GetDisplayNames(item.get(), &folder);
    EXPECT_EQ(names.DisplayName, QStringLiteral("/parsed/name"));
    EXPECT_EQ(names.InFolderName, QString());
}

TEST_F(ShellFolderTest, IconIndexesAreSharedPerDistinctIcon)
{
    const QString a = MakeFolder("icons/a");
    const QString b = MakeFolder("icons/b");
    QFile(Folder.filePath("icons/x.cpp")).open(QIODevice::WriteOnly);
    const int folder = GetSysIconIndex(a, SHGFI_SYSICONINDEX);
    EXPECT_EQ(GetSysIconIndex(b, SHGFI_SYSICONINDEX), folder);
    // The open folder icon gets an index of its own.
    EXPECT_NE(GetSysIconIndex(a, SHGFI_SYSICONINDEX | SHGFI_OPENICON), folder);
    EXPECT_EQ(SystemIconAt(folder).Standard, TStandardIcon::Folder);
    const int source = GetSysIconIndex(Folder.filePath("icons/x.cpp"), SHGFI_SYSICONINDEX);
    EXPECT_NE(source, folder);
    // y.cpp is never created, yet it shares x.cpp's index.
    EXPECT_EQ(GetSysIconIndex(Folder.filePath("icons/y.cpp"), SHGFI_SYSICONINDEX), source);
    // An empty path and a null list both give -1.
    EXPECT_EQ(GetSysIconIndex(QString(), SHGFI_SYSICONINDEX), -1);
    EXPECT_EQ(GetSysIconIndex(static_cast<PCItemIDList>(nullptr), SHGFI_SYSICONINDEX), -1);
    // Asking again for an icon already seen adds no entry to the system icon table.
    const int count = SystemIconCount();
    GetSysIconIndex(a, SHGFI_SYSICONINDEX);
    EXPECT_EQ(SystemIconCount(), count);
}

} // namespace
