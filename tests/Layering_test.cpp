// The layering the architecture page describes, checked on the sources
// themselves: a folder includes only the folders below it, the subsystems
// in the middle row do not include each other (one named exception), and
// the window-free library includes no widget header, neither directly nor
// through a header of ours. And file names cross to and from the system's
// bytes in one place only, platform/Filenames, the one conversion that keeps
// a name that is not UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lower numbers lie lower; folders of one rank may not include each other.
const std::map<std::string, int> LayerOf = {
    {"platform", 0}, {"editor", 1}, {"config", 2},
    {"documents", 3}, {"search", 3}, {"settings", 3}, {"shell", 3},
    {"app", 4},
};

// Sideways includes the architecture allows, as (including folder, included header).
const std::set<std::pair<std::string, std::string>> AllowedSideways = {
    {"search", "shell/Accombobox.h"},
};

struct TInclude {
    std::string Target;  // as written between the quotes or angle brackets
    bool Quoted = false; // "..." (ours) rather than <...> (a library's)
};

std::vector<TInclude> IncludesOf(const fs::path& file)
{
    static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<TInclude> includes;
    std::ifstream in(file);
    std::string line;
    std::smatch match;
    while (std::getline(in, line))
        if (std::regex_search(line, match, includeLine))
            includes.push_back({match[2].str(), match[1].str() == "\""});
    return includes;
}

// The top folder of a path relative to src ("editor" for "editor/highlighters/X.h").
std::string TopFolder(const std::string& relative)
{
    return relative.substr(0, relative.find('/'));
}

// Where a quoted include of `from` (relative to src) points, relative to src:
// a name with a folder is taken from src, a bare name from the including folder.
std::string ResolveQuoted(const std::string& from, const std::string& target)
{
    if (target.find('/') != std::string::npos)
        return target;
    const auto slash = from.rfind('/');
    return slash == std::string::npos ? target : from.substr(0, slash + 1) + target;
}

// Why an include of `target` (relative to src) from `from` breaks the
// layering, or nothing when it does not.
std::optional<std::string> LayerViolation(const std::string& from, const std::string& target)
{
    const std::string fromFolder = TopFolder(from);
    const std::string toFolder = TopFolder(target);
    if (fromFolder == toFolder || !LayerOf.count(fromFolder) || !LayerOf.count(toFolder))
        return std::nullopt;
    const int fromLayer = LayerOf.at(fromFolder);
    const int toLayer = LayerOf.at(toFolder);
    if (toLayer < fromLayer)
        return std::nullopt;
    if (toLayer == fromLayer && AllowedSideways.count({fromFolder, target}))
        return std::nullopt;
    return from + " includes " + target + (toLayer > fromLayer ? " (upward)" : " (sideways)");
}

// Whether a library header is one of the widget libraries (Qt Widgets and
// the modules built on it, QScintilla), given where Qt Widgets' headers lie.
bool IsWidgetHeader(const std::string& target, const fs::path& widgetsDir)
{
    for (const char* prefix : {"QtWidgets/", "Qsci/", "QtOpenGLWidgets/", "QtSvgWidgets/", "QtPrintSupport/"})
        if (target.rfind(prefix, 0) == 0)
            return true;
    return target.find('/') == std::string::npos && fs::exists(widgetsDir / target);
}

TEST(Layering, NamesUpwardAndSidewaysIncludesAndAllowsTheExceptions)
{
    struct TCase {
        const char* From;
        const char* Target;
        bool Violates;
    };
    const TCase cases[] = {
        {"app/Mainform.cpp", "documents/Childform.h", false},
        {"documents/Childform.cpp", "editor/Synmemo.h", false},
        {"editor/highlighters/Syncppsyn.cpp", "editor/highlighters/Synhighlighter.h", false},
        {"platform/namespace/Ilfuncs.cpp", "platform/Filenames.h", false},
        {"search/Findfilesform.cpp", "shell/Accombobox.h", false},
        {"editor/Synmemo.cpp", "config/Utilfunctions.h", true},  // upward
        {"platform/Inifile.cpp", "app/Mainform.h", true},        // upward
        {"documents/Childform.cpp", "search/Filescan.h", true},  // sideways
        {"shell/Foldertree.cpp", "search/Findfilesform.h", true}, // the exception is one way
        {"search/Filescan.cpp", "shell/Foldertree.h", true},     // and for one header
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LayerViolation(c.From, c.Target).has_value(), c.Violates) << c.From << " -> " << c.Target;
}

TEST(Layering, TellsWidgetHeadersFromOthers)
{
    const fs::path widgets = LECTORN_QT_WIDGETS_DIR;
    EXPECT_TRUE(IsWidgetHeader("QWidget", widgets));
    EXPECT_TRUE(IsWidgetHeader("QtWidgets/QWidget", widgets));
    EXPECT_TRUE(IsWidgetHeader("Qsci/qsciscintilla.h", widgets));
    EXPECT_FALSE(IsWidgetHeader("QString", widgets));
    EXPECT_FALSE(IsWidgetHeader("QtGui/QColor", widgets));
    EXPECT_FALSE(IsWidgetHeader("vector", widgets));
}

// Conversions between file names and bytes that belong in platform/Filenames:
// each of them either loses a name that is not UTF-8 (Qt's decoding puts
// U+FFFD in place of such bytes, its encoding cannot give them back) or asks
// the system about a path through that conversion. A path is recognised by
// its name (path, folder, file name, directory, volume, d_name).
struct TForbiddenConversion {
    const char* Pattern;
    const char* Why;
};
const TForbiddenConversion ForbiddenConversions[] = {
    {R"(QFile::(en|de)codeName\b)", "Qt's file-name conversion"},
    {R"(QFileInfo::exists\b|QFileInfo\([^;]*\)\s*\.\s*(exists|isDir|isFile|isSymLink|isReadable|isWritable)\s*\(\))",
     "a question to the system through Qt's file-name conversion"},
    {R"(\b\w*([Pp]ath|[Ff]older|[Ff]ile[Nn]ame|[Dd]irectory|[Vv]olume)\w*(\(\))?\s*\.\s*to(Utf8|Local8Bit|StdString)\s*\(\))",
     "a path encoded as text"},
    {R"(QString::from(Utf8|Local8Bit|StdString)\s*\(\s*[\w.>-]*([Pp]ath|[Ff]older|[Nn]ame|[Dd]irectory|[Vv]olume)\w*\s*[,)])",
     "a path decoded as text"},
};

// The files allowed to convert: the boundary itself.
bool IsFileNameBoundary(const std::string& relative)
{
    return relative == "platform/Filenames.h" || relative == "platform/Filenames.cpp";
}

// What a line of code does that belongs in platform/Filenames, or nothing.
// Comments are not code: what follows "//" is left out.
std::optional<std::string> ForbiddenConversionIn(std::string line)
{
    static const std::vector<std::pair<std::regex, std::string>> rules = [] {
        std::vector<std::pair<std::regex, std::string>> compiled;
        for (const TForbiddenConversion& rule : ForbiddenConversions)
            compiled.emplace_back(std::regex(rule.Pattern), rule.Why);
        return compiled;
    }();
    if (const auto comment = line.find("//"); comment != std::string::npos)
        line.erase(comment);
    for (const auto& [pattern, why] : rules)
        if (std::regex_search(line, pattern))
            return why;
    return std::nullopt;
}

TEST(FileNameBoundary, NamesConversionsOfPathsAndLeavesOtherText)
{
    struct TCase {
        const char* Line;
        bool Forbidden;
    };
    const TCase cases[] = {
        {"::stat(QFile::encodeName(path).constData(), &info)", true},
        {"const QString name = QFile::decodeName(event->name);", true},
        {"if (!QFileInfo::exists(selected->Data.Path))", true},
        {"if (change.IsDirectory || QFileInfo(change.Path1).isDir())", true},
        {"list = Append(list, sikVolume, volume.toUtf8());", true},
        {"const QByteArray bytes = FileName.toLocal8Bit();", true},
        {"::open(folderPath().toUtf8().constData(), O_RDONLY)", true},
        {"const QString mountPath = QString::fromUtf8(name);", true},
        {"paths << QString::fromLocal8Bit(entry->d_name);", true},
        {"::stat(EncodeFileName(path).constData(), &info)", false},
        {"const QString name = DecodeFileName(event->name);", false},
        {"FLanguage(highlighter->GetLanguageName().toUtf8())", false},
        {"const QByteArray text = QsciScintilla::text(line0).toUtf8();", false},
        {"return QString::fromLocal8Bit(std::strerror(error));", false},
        {"exporter.WriteHeader(QFileInfo(path).fileName());", false},
        {"// never QFile::encodeName/decodeName", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ForbiddenConversionIn(c.Line).has_value(), c.Forbidden) << c.Line;
}

class TSourceTree {
public:
    TSourceTree()
        : FRoot(LECTORN_SOURCE_DIR)
    {
        for (const auto& entry : fs::recursive_directory_iterator(FRoot)) {
            const auto extension = entry.path().extension();
            if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
                FFiles.push_back(Relative(entry.path()));
        }
        std::ifstream list(LECTORN_CORE_SOURCES_FILE);
        std::string line;
        while (std::getline(list, line))
            if (!line.empty() && fs::path(line).is_absolute() && line.rfind(FRoot.string(), 0) == 0)
                FCore.insert(Relative(line));
    }

    const std::vector<std::string>& Files() const { return FFiles; }
    const std::set<std::string>& Core() const { return FCore; }
    std::vector<TInclude> Includes(const std::string& file) const { return IncludesOf(FRoot / file); }
    bool Exists(const std::string& file) const { return fs::exists(FRoot / file); }
    fs::path PathOf(const std::string& file) const { return FRoot / file; }

private:
    std::string Relative(const fs::path& path) const { return fs::relative(path, FRoot).generic_string(); }

    fs::path FRoot;
    std::vector<std::string> FFiles;
    std::set<std::string> FCore;
};

TEST(Layering, NoFolderIncludesAFolderAboveOrBesideIt)
{
    const TSourceTree tree;
    ASSERT_GT(tree.Files().size(), 100u);
    std::ostringstream violations;
    for (const std::string& file : tree.Files())
        for (const TInclude& include : tree.Includes(file))
            if (include.Quoted)
                if (auto why = LayerViolation(file, ResolveQuoted(file, include.Target)))
                    violations << *why << '\n';
    EXPECT_EQ(violations.str(), "");
}

// Follows our own headers from every window-free source: a header of the
// widget library reached this way, or a header of ours that belongs to the
// widget library, would tie the engines to windows.
TEST(Layering, TheWindowFreeLibraryReachesNoWidgetHeader)
{
    const TSourceTree tree;
    ASSERT_TRUE(tree.Core().count("platform/Inifile.cpp")) << "the list of window-free sources was not read";
    const std::set<std::string> all(tree.Files().begin(), tree.Files().end());
    const fs::path widgets = LECTORN_QT_WIDGETS_DIR;
    std::ostringstream violations;
    std::set<std::string> seen;
    std::vector<std::pair<std::string, std::string>> pending; // (file, the core source it was reached from)
    for (const std::string& file : tree.Core())
        pending.emplace_back(file, file);
    while (!pending.empty()) {
        const auto [file, origin] = pending.back();
        pending.pop_back();
        if (!seen.insert(file).second)
            continue;
        for (const TInclude& include : tree.Includes(file)) {
            if (!include.Quoted) {
                if (IsWidgetHeader(include.Target, widgets))
                    violations << file << " (from " << origin << ") includes <" << include.Target << ">\n";
                continue;
            }
            const std::string target = ResolveQuoted(file, include.Target);
            if (!all.count(target))
                continue; // generated (moc) or a library's header written with quotes
            const bool listedElsewhere = !tree.Core().count(target) && target.ends_with(".h")
                                         && all.count(target.substr(0, target.size() - 2) + ".cpp")
                                         && !tree.Core().count(target.substr(0, target.size() - 2) + ".cpp");
            if (listedElsewhere)
                violations << file << " (from " << origin << ") includes the widget library's " << target << '\n';
            pending.emplace_back(target, origin);
        }
    }
    EXPECT_EQ(violations.str(), "");
}

// Every file name meets the system through platform/Filenames; anything else
// would open, list or show a name that is not UTF-8 as another name.
TEST(FileNameBoundary, OnlyPlatformFilenamesConvertsFileNames)
{
    const TSourceTree tree;
    ASSERT_GT(tree.Files().size(), 100u);
    std::ostringstream violations;
    for (const std::string& file : tree.Files()) {
        if (IsFileNameBoundary(file))
            continue;
        std::ifstream in(tree.PathOf(file));
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (auto why = ForbiddenConversionIn(line))
                violations << file << ':' << number << ": " << *why << ": " << line << '\n';
    }
    EXPECT_EQ(violations.str(), "");
}

} // namespace
