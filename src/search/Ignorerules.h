#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The rules of git's ignore files (.gitignore, .git/info/exclude, the user's
// global excludes) and of ".ignore" files, as ripgrep and other code searchers
// read them, matched against paths as the file system names them (bytes;
// patterns are bytes too, so a rule for a name that is not UTF-8 matches that
// name). Window-free; used by the scan of Find in Files and by whatever else
// lists a tree as a developer sees it.

// The patterns of one ignore file (or of a list of globs), each matched
// against a path relative to the folder the file applies to.
//
// The syntax is git's: blank lines and lines starting with "#" are skipped;
// trailing spaces are dropped unless escaped with "\"; "!" re-includes what an
// earlier pattern left out; a pattern ending in "/" matches folders only; a
// pattern with a "/" at its start or in its middle is anchored to the folder,
// one without matches a name at any depth below it; "*" and "?" do not match
// "/", "**" between slashes (or at either end) matches any number of folders;
// "[...]" is a set of bytes with ranges, "!" or "^" negation and the
// "[:alpha:]" classes; "\" makes the next character plain.
class TIgnoreRules {
public:
    enum class TVerdict { None, Ignored, Included };

    // Adds the patterns of a file's bytes (a byte-order mark at the start is
    // skipped; lines end in LF or CR LF).
    void AddFileText(std::string_view text);
    // Adds one pattern, as a line of such a file.
    void AddPattern(std::string_view line);
    // What the last pattern that matches says, None when no pattern matches.
    // `relativePath` has no leading or trailing "/".
    TVerdict Match(std::string_view relativePath, bool isFolder) const { return Match(relativePath, isFolder, false); }
    // The same for the patterns without a "/" alone (those that name an
    // entry wherever it is), given the entry's name.
    TVerdict MatchName(std::string_view name, bool isFolder) const { return Match(name, isFolder, true); }
    bool Empty() const { return FPatterns.empty(); }

    // Whether `text` matches the glob `pattern` as one pattern of an ignore
    // file matches a relative path ("*" stops at "/", "**" does not);
    // `foldCase` ignores the letter case of ASCII letters.
    static bool GlobMatches(std::string_view pattern, std::string_view text, bool foldCase = false);

private:
    TVerdict Match(std::string_view relativePath, bool isFolder, bool namesOnly) const;

    enum class TKind { Literal, Suffix, Glob };
    struct TPattern {
        std::string Text; // for a Suffix the literal part after the "*"
        TKind Kind = TKind::Glob;
        bool Negated = false;
        bool FolderOnly = false;
        bool NameOnly = false; // no "/": matched against the last name of the path
    };
    std::vector<TPattern> FPatterns;
};

// Ignore files the rules could not use, counted by why.
struct TIgnoreFileProblems {
    std::uint64_t TooLarge = 0;
    std::uint64_t NotText = 0;
    std::uint64_t Unreadable = 0;

    std::uint64_t Total() const { return TooLarge + NotText + Unreadable; }
};

// "2 ignore files skipped: 1 too large, 1 not text"; empty when none was.
QString IgnoreFileProblemsSummary(const TIgnoreFileProblems& problems);

// Which of the files that matter to ignore rules a folder holds, as its
// listing shows them.
struct TIgnoreFolderListing {
    bool HasGitignore = true;
    bool HasIgnore = true;
    bool HasGit = true;
};

// Whether each entry of a tree is ignored, answered as a walk descends from
// a root: each folder's ".gitignore" and ".ignore" apply to what lies below
// it, deeper files over shallower ones, the last matching pattern of a file
// deciding; a ".ignore" match decides before any git rule; the git rules of
// a folder holding ".git" (a repository's top) and of the folders below it
// are joined by its ".git/info/exclude", and the user's global excludes
// (core.excludesFile of ~/.gitconfig or $XDG_CONFIG_HOME/git/config, else
// $XDG_CONFIG_HOME/git/ignore) come last. The root's ancestors count too, as
// when git looks at a folder inside a repository: their ".ignore" files all
// the way up, their ".gitignore" files up to the repository's top. A folder
// or file named ".git" is always ignored: it is the repository's store, not
// part of the tree.
//
// A folder that is ignored must not be entered: nothing below it can be
// included again, as in git. An ignore file larger than MaxIgnoreFileSize,
// one with a NUL byte, or one that cannot be read is not used, and counted.
class TIgnoreWalk {
public:
    // `root` as the system's bytes, with a trailing "/". Reads the global
    // excludes and the ancestors' files.
    explicit TIgnoreWalk(std::string root);
    ~TIgnoreWalk();
    TIgnoreWalk(const TIgnoreWalk&) = delete;
    TIgnoreWalk& operator=(const TIgnoreWalk&) = delete;

    // Enter the root first, then each folder below it (with a trailing "/")
    // before asking about its entries, and Leave each after them. What the
    // caller has listed of the folder says which files to look for; unknown
    // lets the walk look for each.
    void Enter(const std::string& folder, const TIgnoreFolderListing& listing = TIgnoreFolderListing());
    void Leave();
    // Whether the entry `name` at `path` (bytes, inside the folder entered
    // last) is ignored.
    bool IsIgnored(std::string_view path, std::string_view name, bool isFolder) const;

    const TIgnoreFileProblems& Problems() const { return FProblems; }

    // Ignore files larger than this are not read: a real one is a few
    // kilobytes, and each pattern costs every entry below its folder a look.
    static constexpr std::size_t MaxIgnoreFileSize = 1 << 20;

    // Reads one ignore file into `rules`: false when it is missing;
    // a file that cannot be used is counted in `problems`.
    static bool ReadRulesFile(const std::string& path, TIgnoreRules& rules, TIgnoreFileProblems& problems);

private:
    struct TLevel;
    void ReadGlobalExcludes();
    std::unique_ptr<TLevel> MakeLevel(const std::string& folder, const TIgnoreFolderListing& listing);

    std::string FRoot;
    std::vector<std::unique_ptr<TLevel>> FAncestors; // nearest first
    std::vector<std::unique_ptr<TLevel>> FLevels;    // the root first
    TIgnoreRules FGlobal;
    TIgnoreFileProblems FProblems;
};

// Whether `path` (a file or folder below `root`, or `root` itself: never)
// is ignored by the rules TIgnoreWalk applies, for a caller that asks about
// one path without walking (each folder on the way is looked at).
bool IsIgnoredBelow(const QString& root, const QString& path, bool isFolder);
