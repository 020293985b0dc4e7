#pragma once

#include "search/Ignorerules.h"

#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The scope as the user states it. Empty masks and excludes and no ignore
// files: every file.
struct TSearchScopeOptions {
    // Globs of file names, ignoring letter case, ";" or "," between them
    // ("*.cpp;*.h"); empty for every file.
    QString FileMasks;
    // Patterns of folders and files as an ignore file writes them, ";"
    // between them (".git;build;node_modules;*.min.js"): a name alone matches
    // at any depth, one with a "/" the path below the searched folder, a
    // trailing "/" folders only.
    QString Exclude;
    // Whether what the ignore files (.gitignore, ...) leave out is skipped.
    bool SkipIgnored = false;
};

// What Find in Files looks at below the searched folder: the files whose
// names fit the masks, outside what the excludes name and, on request, what
// the ignore files leave out. Used by the scan's walking thread, which asks
// about each entry as it descends; the folders it skips are never entered.
class TSearchScope {
public:
    // `root`: the searched folder as the system's bytes, with a trailing "/".
    TSearchScope(const TSearchScopeOptions& options, std::string root);
    ~TSearchScope();

    // Whether an exclude pattern names the searched folder itself: then
    // nothing is searched.
    bool ExcludesRoot() const;

    // Around each folder's entries, the root first; `listing` says which
    // ignore files the folder holds.
    void Enter(const std::string& folder, const TIgnoreFolderListing& listing);
    void Leave();
    // Whether the entry is left out (excluded, or ignored when the ignore
    // files count), for a folder whether it is not entered.
    bool Skips(std::string_view path, std::string_view name, bool isFolder) const;
    // Whether a file of this name is searched, by the masks.
    bool FitsMasks(std::string_view name) const;

    TIgnoreFileProblems IgnoreFileProblems() const;

    // The patterns of a ";"-separated field, trimmed, empty ones left out.
    static std::vector<std::string> SplitPatterns(const QString& text, const QString& separators);

private:
    std::string FRoot;
    std::vector<std::string> FMasks;
    TIgnoreRules FExclude;
    std::unique_ptr<TIgnoreWalk> FIgnore; // none when ignore files do not count
};
