/*
 * Reads git-style ignore files into pattern lists and decides, entry by entry during a tree walk,
 * whether each path is ignored. AddFileText splits a file into lines for AddPattern, which sorts
 * each pattern into a plain name, a "*" suffix or a full glob, so that Match reaches the glob
 * matcher (MatchFrom with MatchSet for "[...]") only when it must. TIgnoreWalk reads the global
 * excludes and the root's ancestors once, at construction. It then keeps a stack of folder levels
 * that Enter pushes and Leave pops, and IsIgnored consults these levels nearest first.
 * IsIgnoredBelow replays that walk for a single path.
 */
#include "search/Ignorerules.h"

#include "platform/Filedescriptor.h"
#include "platform/Filenames.h"

#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What matching a part of a pattern against a part of a path says: besides
// yes and no, that no later start of a "*" can match either (the rest of the
// path is too short, or a "*" would have to cross a "/"), which spares the
// callers above the same hopeless tries.
enum class TGlob { Match, NoMatch, AbortAll, AbortToDoubleStar };

// Only ASCII A to Z are lowered, and only when foldCase is set; every other byte passes unchanged,
// so bytes of UTF-8 names are never altered.
unsigned char Folded(unsigned char byte, bool foldCase)
{
    return foldCase && byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// Class names are compared exactly, lowercase and without colons, and an unknown name matches no
// byte. Results come from <cctype> under the current C locale, and foldCase does not widen "lower"
// or "upper".
bool InClass(std::string_view name, unsigned char byte)
{
    const auto is = [&](const char* className) { return name == className; };
    if (is("alnum"))
        return std::isalnum(byte) != 0;
    if (is("alpha"))
        return std::isalpha(byte) != 0;
    if (is("blank"))
        return byte == ' ' || byte == '\t';
    if (is("cntrl"))
        return std::iscntrl(byte) != 0;
    if (is("digit"))
        return std::isdigit(byte) != 0;
    if (is("graph"))
        return std::isgraph(byte) != 0;
    if (is("lower"))
        return std::islower(byte) != 0;
    if (is("print"))
        return std::isprint(byte) != 0;
    if (is("punct"))
        return std::ispunct(byte) != 0;
    if (is("space"))
        return std::isspace(byte) != 0;
    if (is("upper"))
        return std::isupper(byte) != 0;
    if (is("xdigit"))
        return std::isxdigit(byte) != 0;
    return false;
}

// Matches the set that starts at pattern[at] (just after its "[") against
// `byte`; `at` ends on the set's closing "]". False in `closed` for a set
// that never closes, which matches nothing.
bool MatchSet(std::string_view pattern, std::size_t& at, unsigned char byte, bool foldCase, bool& closed)
{
    closed = false;
    bool negated = false;
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
        negated = true;
        ++at;
    }
    bool matched = false;
    int previous = -1; // the byte a "-" may start a range from
    // first lets a "]" right after "[" or "[!" be a member instead of the close, so "[]a]" matches
    // "]" or "a".
    bool first = true;
    for (; at < pattern.size(); ++at) {
        auto current = static_cast<unsigned char>(pattern[at]);
        if (current == ']' && !first) {
            closed = true;
            return matched != negated;
        }
        first = false;
        if (current == '\\') {
            if (++at >= pattern.size())
                return false;
            current = static_cast<unsigned char>(pattern[at]);
            matched = matched || Folded(current, foldCase) == Folded(byte, foldCase);
            previous = current;
        } else if (current == '-' && previous >= 0 && at + 1 < pattern.size() && pattern[at + 1] != ']') {
            auto last = static_cast<unsigned char>(pattern[++at]);
            if (last == '\\') {
                if (++at >= pattern.size())
                    return false;
                last = static_cast<unsigned char>(pattern[at]);
            }
            matched = matched || (byte >= previous && byte <= last) ||
                      (foldCase && Folded(byte, true) >= Folded(static_cast<unsigned char>(previous), true) &&
                       Folded(byte, true) <= Folded(last, true));
            previous = -1;
        } else if (current == '[' && at + 1 < pattern.size() && pattern[at + 1] == ':') {
            const std::size_t end = pattern.find(']', at + 2);
            if (end == std::string_view::npos)
                return false;
            if (end < at + 3 || pattern[end - 1] != ':') {
                // Not a class: a plain "[" in the set.
                matched = matched || byte == '[';
                previous = '[';
                continue;
            }
            matched = matched || InClass(pattern.substr(at + 2, end - at - 3), byte);
            at = end;
            previous = -1;
        } else {
            matched = matched || Folded(current, foldCase) == Folded(byte, foldCase);
            previous = current;
        }
    }
    // The pattern ended before any "]", so closed stays false, which MatchFrom turns into
    // AbortAll.
    return false;
}

// Matches the pattern from p against the text from t, recursing at each "*" to try every split.
// NoMatch lets the caller's star try a longer stretch, and AbortAll stops every enclosing star,
// since starting later only leaves less text. AbortToDoubleStar stops single stars but lets an
// enclosing "**" keep trying past the "/".
TGlob MatchFrom(std::string_view pattern, std::size_t p, std::string_view text, std::size_t t, bool foldCase)
{
    for (; p < pattern.size(); ++p, ++t) {
        const auto patternByte = static_cast<unsigned char>(pattern[p]);
        // The text ran out while the pattern still needs a byte; a star above that started later
        // would leave even less text, so nothing can match.
        if (t >= text.size() && patternByte != '*')
            return TGlob::AbortAll;
        // Past the end, only a "*" reaches the switch, and it does not read textByte.
        const auto textByte = t < text.size() ? static_cast<unsigned char>(text[t]) : 0;
        switch (patternByte) {
        case '?':
            if (textByte == '/')
                return TGlob::NoMatch;
            continue;
        case '[': {
            // p moves to the set's first byte, and MatchSet leaves it on the "]" that the loop's
            // ++p steps past. A set never matches "/", even a negated one.
            ++p;
            bool closed = false;
            const bool matched = MatchSet(pattern, p, textByte, foldCase, closed);
            if (!closed)
                return TGlob::AbortAll;
            if (!matched || textByte == '/')
                return TGlob::NoMatch;
            continue;
        }
        case '*': {
            const std::size_t firstStar = p;
            while (p + 1 < pattern.size() && pattern[p + 1] == '*')
                ++p;
            bool crossesFolders = false;
            if (p > firstStar && (firstStar == 0 || pattern[firstStar - 1] == '/') &&
                (p + 1 == pattern.size() || pattern[p + 1] == '/')) {
                // "**/" may stand for no folder at all.
                if (p + 1 < pattern.size() && MatchFrom(pattern, p + 2, text, t, foldCase) == TGlob::Match)
                    return TGlob::Match;
                crossesFolders = true;
            }
            if (p + 1 == pattern.size()) {
                if (!crossesFolders && text.find('/', t) != std::string_view::npos)
                    return TGlob::NoMatch;
                return TGlob::Match;
            }
            // Each try hands text[t..] to the rest of the pattern, and the star covers the bytes
            // before t. For a single star, a failed try at a "/" ends the loop, because the next
            // try would put that "/" under the star.
            for (; t < text.size(); ++t) {
                const TGlob rest = MatchFrom(pattern, p + 1, text, t, foldCase);
                if (rest != TGlob::NoMatch) {
                    if (!crossesFolders || rest != TGlob::AbortToDoubleStar)
                        return rest;
                } else if (!crossesFolders && text[t] == '/') {
                    return TGlob::AbortToDoubleStar;
                }
            }
            // Every split failed. An enclosing star that started later would give this star only a
            // subset of these splits, so all of them may stop.
            return TGlob::AbortAll;
        }
        case '\\':
            // A "\" at the pattern's end matches nothing. Otherwise the escaped byte is compared
            // as a plain one, so "\*" matches only "*".
            if (++p >= pattern.size())
                return TGlob::NoMatch;
            [[fallthrough]];
        default:
            if (Folded(static_cast<unsigned char>(pattern[p]), foldCase) != Folded(textByte, foldCase))
                return TGlob::NoMatch;
            continue;
        }
    }
    // The pattern is used up, so it matches only when the text is too. Leftover text gives NoMatch
    // rather than an abort, because an enclosing star may take more of it.
    return t == text.size() ? TGlob::Match : TGlob::NoMatch;
}

bool HasGlobCharacters(std::string_view text)
{
    // A "\" counts, so an escaped line such as "\#x" or "\!x" goes to the glob matcher, which
    // drops the escape.
    return text.find_first_of("*?[\\") != std::string_view::npos;
}

// Drops trailing spaces that no "\" escapes.
std::string_view TrimTrailingSpaces(std::string_view line)
{
    // Stays npos while the latest byte is not a space; otherwise it holds the start of the current
    // run of spaces.
    std::size_t firstTrailingSpace = std::string_view::npos;
    for (std::size_t index = 0; index < line.size(); ++index) {
        if (line[index] == ' ') {
            if (firstTrailingSpace == std::string_view::npos)
                firstTrailingSpace = index;
            continue;
        }
        // A "\" takes the next byte with it, so "a\" followed by two spaces trims to "a\" and one
        // space. A "\" as the last byte keeps the whole line.
        if (line[index] == '\\' && ++index == line.size())
            return line;
        firstTrailingSpace = std::string_view::npos;
    }
    return line.substr(0, firstTrailingSpace);
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool Exists(const std::string& path)
{
    struct stat status {};
    // lstat does not follow links, so a dangling symbolic link counts as existing, and a ".git"
    // that is a plain file counts like a folder.
    return ::lstat(path.c_str(), &status) == 0;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    // Unset and empty variables both give an empty string, which the callers treat as absent.
    return value ? std::string(value) : std::string();
}

// The value of core.excludesFile in a git configuration file's text, empty
// when it has none (the last one wins, as in git). Only what that key needs
// of the syntax is read: sections, keys ignoring case, quotes and escapes.
std::string ExcludesFileSetting(std::string_view text)
{
    std::string found;
    bool inCore = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos)
            continue;
        line.remove_prefix(first);
        if (line.front() == '[') {
            const auto close = line.find_first_of("] \t\"");
            std::string section(line.substr(1, close == std::string_view::npos ? 0 : close - 1));
            std::transform(section.begin(), section.end(), section.begin(), [](unsigned char c) { return std::tolower(c); });
            // The section name is cut at "]", a space, a tab or a quote and then lowercased, so
            // "[Core]" counts as core.
            inCore = section == "core";
            continue;
        }
        if (!inCore || line.front() == '#' || line.front() == ';')
            continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string key(line.substr(0, equals));
        key.erase(key.find_last_not_of(" \t") + 1);
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        if (key != "excludesfile")
            continue;
        std::string value;
        bool quoted = false;
        // Quotes toggle and are dropped, and a "\" takes the next byte, with n and t meaning
        // newline and tab. A "#" or ";" outside quotes starts a comment, so excludesFile = "a b" #
        // c gives a b.
        for (std::size_t index = equals + 1; index < line.size(); ++index) {
            const char byte = line[index];
            if (byte == '"') {
                quoted = !quoted;
            } else if (byte == '\\' && index + 1 < line.size()) {
                const char next = line[++index];
                value += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            } else if (!quoted && (byte == '#' || byte == ';')) {
                break;
            } else if (byte != '\r') {
                value += byte;
            }
        }
        const auto valueStart = value.find_first_not_of(" \t");
        value = valueStart == std::string::npos ? std::string() : value.substr(valueStart);
        value.erase(value.find_last_not_of(" \t") + 1);
        // A later key line overwrites the earlier one, even with an empty value.
        found = value;
    }
    return found;
}

// Only a regular file of up to MaxIgnoreFileSize is read, and nothing is counted. A failed read
// keeps what came before it and still returns true.
bool ReadSmallFile(const std::string& path, std::string& content)
{
    const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > static_cast<off_t>(TIgnoreWalk::MaxIgnoreFileSize))
        return false;
    content.resize(static_cast<std::size_t>(status.st_size));
    std::size_t have = 0;
    while (have < content.size()) {
        const ssize_t got = ::read(file.get(), content.data() + have, content.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    content.resize(have);
    return true;
}

} // namespace

// --- TIgnoreRules ------------------------------------------------------------

bool TIgnoreRules::GlobMatches(std::string_view pattern, std::string_view text, bool foldCase)
{
    // Anchored at both starts; AbortAll or AbortToDoubleStar reaching here count as no match.
    return MatchFrom(pattern, 0, text, 0, foldCase) == TGlob::Match;
}

void TIgnoreRules::AddFileText(std::string_view text)
{
    // A UTF-8 byte-order mark is dropped only at the very start. Lines split on LF, with a CR
    // before it removed, and a last line without an LF still counts.
    if (StartsWith(text, "\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        AddPattern(line);
    }
}

void TIgnoreRules::AddPattern(std::string_view line)
{
    // Comments are recognised before trimming, so only a "#" as the very first byte starts one.
    if (line.empty() || line.front() == '#')
        return;
    line = TrimTrailingSpaces(line);
    TPattern pattern;
    // "!" comes off first, then one trailing "/"; a line left empty, such as "!" or "/", adds
    // nothing.
    if (!line.empty() && line.front() == '!') {
        pattern.Negated = true;
        line.remove_prefix(1);
    }
    if (!line.empty() && line.back() == '/') {
        pattern.FolderOnly = true;
        line.remove_suffix(1);
    }
    if (line.empty())
        return;
    // Name-only is decided after the trailing "/" is gone, so "build/" matches a folder named
    // build at any depth. "/build" and "a/b" are anchored, and their leading "/" is dropped so
    // they compare against the relative path.
    pattern.NameOnly = line.find('/') == std::string_view::npos;
    if (!pattern.NameOnly && line.front() == '/')
        line.remove_prefix(1);
    // A pattern without glob bytes is compared plainly. A name-only "*" followed by plain bytes,
    // such as "*.o", becomes a test that the name ends in ".o"; everything else stays Glob.
    if (!HasGlobCharacters(line)) {
        pattern.Kind = TKind::Literal;
    } else if (pattern.NameOnly && line.size() > 1 && line.front() == '*' && !HasGlobCharacters(line.substr(1))) {
        pattern.Kind = TKind::Suffix;
        line.remove_prefix(1);
    }
    pattern.Text = std::string(line);
    FPatterns.push_back(std::move(pattern));
}

TIgnoreRules::TVerdict TIgnoreRules::Match(std::string_view relativePath, bool isFolder, bool namesOnly) const
{
    const auto slash = relativePath.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? relativePath : relativePath.substr(slash + 1);
    // The newest pattern is tried first, so the first hit is the file's last matching line, and it
    // decides.
    for (auto pattern = FPatterns.rbegin(); pattern != FPatterns.rend(); ++pattern) {
        // Folder-only patterns skip files, and MatchName's call skips anchored patterns.
        if ((pattern->FolderOnly && !isFolder) || (namesOnly && !pattern->NameOnly))
            continue;
        const std::string_view subject = pattern->NameOnly ? name : relativePath;
        bool matched = false;
        switch (pattern->Kind) {
        case TKind::Literal:
            matched = subject == pattern->Text;
            break;
        case TKind::Suffix:
            matched = subject.size() >= pattern->Text.size() &&
                      subject.compare(subject.size() - pattern->Text.size(), pattern->Text.size(), pattern->Text) == 0;
            break;
        case TKind::Glob:
            matched = GlobMatches(pattern->Text, subject);
            break;
        }
        if (matched)
            return pattern->Negated ? TVerdict::Included : TVerdict::Ignored;
    }
    return TVerdict::None;
}

QString IgnoreFileProblemsSummary(const TIgnoreFileProblems& problems)
{
    // The result reads, for example, "3 ignore files skipped: 2 too large, 1 unreadable", and
    // reasons with a zero count are left out.
    if (problems.Total() == 0)
        return {};
    QStringList reasons;
    if (problems.TooLarge > 0)
        reasons << QStringLiteral("%1 too large").arg(problems.TooLarge);
    if (problems.NotText > 0)
        reasons << QStringLiteral("%1 not text").arg(problems.NotText);
    if (problems.Unreadable > 0)
        reasons << QStringLiteral("%1 unreadable").arg(problems.Unreadable);
    return QStringLiteral("%1 ignore %2 skipped: %3")
        .arg(problems.Total())
        .arg(QLatin1String(problems.Total() == 1 ? "file" : "files"))
        .arg(reasons.join(QLatin1String(", ")));
}

// --- TIgnoreWalk -------------------------------------------------------------

struct TIgnoreWalk::TLevel {
    std::string Folder; // with a trailing "/"
    // Consulted in IsIgnored's first pass, before any git rule.
    TIgnoreRules Ignore;
    TIgnoreRules Gitignore;
    TIgnoreRules Exclude; // .git/info/exclude, at a repository's top
    // Set where a ".git" was found; IsIgnored's git pass reads Exclude there and goes no higher.
    bool RepositoryTop = false;
};

bool TIgnoreWalk::ReadRulesFile(const std::string& path, TIgnoreRules& rules, TIgnoreFileProblems& problems)
{
    // Non-blocking, so that a pipe in its place cannot hold the walk.
    const TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // A missing file, or a path through something that is not a folder (ENOTDIR), is normal and
    // not counted; any other open failure is counted.
    if (file.get() < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            ++problems.Unreadable;
        return false;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        ++problems.Unreadable;
        return false;
    }
    if (!S_ISREG(status.st_mode))
        return false; // a folder of that name is no ignore file
    // The size is checked before any byte is read.
    if (status.st_size > static_cast<off_t>(MaxIgnoreFileSize)) {
        ++problems.TooLarge;
        return false;
    }
    // The buffer is sized from fstat. A file that shrinks meanwhile is cut to what was read, and
    // one that grows is read only up to its old size.
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t have = 0;
    while (have < text.size()) {
        const ssize_t got = ::read(file.get(), text.data() + have, text.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ++problems.Unreadable;
            return false;
        }
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    text.resize(have);
    // A NUL byte marks the file as binary, and all of its patterns are discarded.
    if (text.find('\0') != std::string::npos) {
        ++problems.NotText;
        return false;
    }
    rules.AddFileText(text);
    return true;
}

TIgnoreWalk::TIgnoreWalk(std::string root) : FRoot(std::move(root))
{
    // With the trailing "/", root plus a name forms a path, and each level's Folder is a prefix of
    // the paths below it.
    if (FRoot.empty() || FRoot.back() != '/')
        FRoot += '/';
    ReadGlobalExcludes();
    // The ancestors, nearest first, up to the top of the file system; their
    // git rules only up to the repository's top (none when the root is one).
    bool gitRulesApply = !Exists(FRoot + ".git");
    // For the root "/h/u/p/", the loop adds "/h/u/", "/h/" and "/", each cut back to the "/"
    // before its last part; a size of 1 means "/" and ends the loop.
    std::string folder = FRoot;
    while (folder.size() > 1) {
        folder.erase(folder.rfind('/', folder.size() - 2) + 1);
        const bool hasGit = gitRulesApply && Exists(folder + ".git");
        // The listing asks MakeLevel for .ignore alone. .gitignore and the ".git" check are done
        // here, so git rules stop at the first ancestor holding ".git".
        FAncestors.push_back(MakeLevel(folder, {false, true, false}));
        if (gitRulesApply) {
            TLevel& level = *FAncestors.back();
            ReadRulesFile(folder + ".gitignore", level.Gitignore, FProblems);
            if (hasGit) {
                level.RepositoryTop = true;
                ReadRulesFile(folder + ".git/info/exclude", level.Exclude, FProblems);
                gitRulesApply = false;
            }
        }
    }
}

TIgnoreWalk::~TIgnoreWalk() = default;

void TIgnoreWalk::ReadGlobalExcludes()
{
    const std::string home = Environment("HOME");
    std::string configHome = Environment("XDG_CONFIG_HOME");
    if (configHome.empty() && !home.empty())
        configHome = home + "/.config";
    std::string excludes;
    // git reads the XDG file first, so ~/.gitconfig has the last word.
    for (const std::string& config : {configHome.empty() ? std::string() : configHome + "/git/config",
                                      home.empty() ? std::string() : home + "/.gitconfig"}) {
        std::string text;
        if (config.empty() || !ReadSmallFile(config, text))
            continue;
        if (std::string setting = ExcludesFileSetting(text); !setting.empty())
            excludes = std::move(setting);
    }
    // Only a leading "~/" is expanded, so "~/x" with HOME "/h" gives "/h/x".
    if (StartsWith(excludes, "~/") && !home.empty())
        excludes = home + excludes.substr(1);
    // The XDG default applies only when neither configuration sets core.excludesFile; if that file
    // is missing, nothing is counted.
    if (excludes.empty() && !configHome.empty())
        excludes = configHome + "/git/ignore";
    if (!excludes.empty())
        ReadRulesFile(excludes, FGlobal, FProblems);
}

std::unique_ptr<TIgnoreWalk::TLevel> TIgnoreWalk::MakeLevel(const std::string& folder, const TIgnoreFolderListing& listing)
{
    auto level = std::make_unique<TLevel>();
    level->Folder = folder;
    // Each flag the listing leaves false spares a file open, and the default listing looks for all
    // three. A listed ".git" must still exist on disk before it marks the repository's top.
    if (listing.HasIgnore)
        ReadRulesFile(folder + ".ignore", level->Ignore, FProblems);
    if (listing.HasGitignore)
        ReadRulesFile(folder + ".gitignore", level->Gitignore, FProblems);
    if (listing.HasGit && Exists(folder + ".git")) {
        level->RepositoryTop = true;
        ReadRulesFile(folder + ".git/info/exclude", level->Exclude, FProblems);
    }
    return level;
}

void TIgnoreWalk::Enter(const std::string& folder, const TIgnoreFolderListing& listing)
{
    // The new level sits on top of FLevels and is consulted first until Leave pops it. The root
    // must be entered first, and Enter and Leave calls must pair.
    FLevels.push_back(MakeLevel(folder, listing));
}

void TIgnoreWalk::Leave()
{
    // A Leave with no level entered does nothing.
    if (!FLevels.empty())
        FLevels.pop_back();
}

bool TIgnoreWalk::IsIgnored(std::string_view path, std::string_view name, bool isFolder) const
{
    // Only the name is checked, so a ".git" at any depth, file or folder, is ignored before any
    // rule is read.
    if (name == ".git")
        return true;
    // The levels nearest the entry first: the folders walked, then the
    // root's ancestors.
    const auto eachLevel = [&](auto&& visit) {
        // Stops at the first level for which visit returns true.
        for (auto level = FLevels.rbegin(); level != FLevels.rend(); ++level)
            if (visit(**level))
                return;
        for (const auto& level : FAncestors)
            if (visit(*level))
                return;
    };
    // Relies on path starting with the level's Folder, which holds when path lies inside the
    // folder entered last.
    const auto relative = [&](const TLevel& level) { return path.substr(level.Folder.size()); };
    TIgnoreRules::TVerdict verdict = TIgnoreRules::TVerdict::None;
    // A match at any level, re-including matches too, decides before any git rule, so a "!" line
    // in a .ignore can include what a .gitignore leaves out.
    eachLevel([&](const TLevel& level) {
        if (!level.Ignore.Empty())
            verdict = level.Ignore.Match(relative(level), isFolder);
        return verdict != TIgnoreRules::TVerdict::None;
    });
    if (verdict != TIgnoreRules::TVerdict::None)
        return verdict == TIgnoreRules::TVerdict::Ignored;
    // Without a repository top among the levels, global excludes match relative to the root.
    std::string_view top = FRoot;
    eachLevel([&](const TLevel& level) {
        if (!level.Gitignore.Empty())
            verdict = level.Gitignore.Match(relative(level), isFolder);
        // At a repository's top, .git/info/exclude is consulted only when that folder's .gitignore
        // left the entry undecided, and no level above it is visited.
        if (verdict == TIgnoreRules::TVerdict::None && level.RepositoryTop) {
            top = level.Folder;
            verdict = level.Exclude.Match(relative(level), isFolder);
            return true; // a repository's rules end at its top
        }
        return verdict != TIgnoreRules::TVerdict::None;
    });
    // Global rules come last and match relative to the top that was found: with top "/r/", the
    // path "/r/a/b" is matched as "a/b".
    if (verdict == TIgnoreRules::TVerdict::None && !FGlobal.Empty() && StartsWith(path, top))
        verdict = FGlobal.Match(path.substr(top.size()), isFolder);
    return verdict == TIgnoreRules::TVerdict::Ignored;
}

// Builds a fresh walk on each call, reading the ancestors and global excludes again, then checks
// each part of the path in turn. For root "/r" and path "/r/a/b.txt", "/r/a" is checked as a
// folder, "/r/a/" is entered, then "/r/a/b.txt" is checked with the caller's isFolder; the first
// ignored part decides.
bool IsIgnoredBelow(const QString& root, const QString& path, bool isFolder)
{
    std::string folder = EncodeFileName(root).toStdString();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    std::string relative = EncodeFileName(path).toStdString();
    // A path outside root gives false.
    if (!StartsWith(relative, folder))
        return false;
    relative.erase(0, folder.size());
    // Trailing "/" are dropped so the last part is a name; root itself then leaves nothing and
    // gives false.
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    if (relative.empty())
        return false;
    TIgnoreWalk walk(folder);
    walk.Enter(folder);
    for (std::size_t start = 0;;) {
        const std::size_t slash = relative.find('/', start);
        const bool last = slash == std::string::npos;
        const std::string name = relative.substr(start, last ? std::string::npos : slash - start);
        const std::string entry = folder + name;
        if (walk.IsIgnored(entry, name, last ? isFolder : true))
            return true;
        if (last)
            return false;
        folder = entry + '/';
        walk.Enter(folder);
        start = slash + 1;
    }
}
