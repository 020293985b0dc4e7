/*
 * Decides which entries a find-in-files walk visits below a root folder. The constructor splits
 * the user's mask and exclude fields into patterns, encoded as file-name bytes so they compare
 * with paths given as bytes. When ignore files count, it also sets up a TIgnoreWalk at the root.
 * The walk calls Enter and Leave around each folder so the ignore state follows its depth. It asks
 * Skips about each entry, excludes before ignore files, and asks FitsMasks about each file name.
 */
#include "search/Searchscope.h"

#include "platform/Filenames.h"

#include <algorithm>

TSearchScope::TSearchScope(const TSearchScopeOptions& options, std::string root)
    : FRoot(std::move(root)), FMasks(SplitPatterns(options.FileMasks, QStringLiteral(";,")))
{
    for (const std::string& pattern : SplitPatterns(options.Exclude, QStringLiteral(";")))
        FExclude.AddPattern(pattern);
    if (options.SkipIgnored)
        FIgnore = std::make_unique<TIgnoreWalk>(FRoot);
}

TSearchScope::~TSearchScope() = default;

std::vector<std::string> TSearchScope::SplitPatterns(const QString& text, const QString& separators)
{
    std::vector<std::string> patterns;
    qsizetype start = 0;
    // The test is "<=" so the piece after the last separator is taken too. For example, "*.cpp;
    // ;*.h" gives "*.cpp" and "*.h", and an empty text gives nothing.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !separators.contains(text[end]))
            ++end;
        const QString pattern = text.mid(start, end - start).trimmed();
        if (!pattern.isEmpty())
            patterns.push_back(EncodeFileName(pattern).toStdString());
        start = end + 1;
    }
    return patterns;
}

bool TSearchScope::ExcludesRoot() const
{
    std::string_view folder = FRoot;
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    // When there is no "/", npos + 1 wraps to 0 and the whole string is the name. For example,
    // "/home/u/build/" gives "build"; the root "/" gives an empty name, which is never excluded.
    const std::string_view name = folder.substr(folder.rfind('/') + 1);
    return !name.empty() && FExclude.MatchName(name, true) == TIgnoreRules::TVerdict::Ignored;
}

void TSearchScope::Enter(const std::string& folder, const TIgnoreFolderListing& listing)
{
    if (FIgnore)
        FIgnore->Enter(folder, listing);
}

void TSearchScope::Leave()
{
    if (FIgnore)
        FIgnore->Leave();
}

bool TSearchScope::Skips(std::string_view path, std::string_view name, bool isFolder) const
{
    // Exclude patterns see the path below the root, with the root's prefix cut off.
    if (!FExclude.Empty() && FExclude.Match(path.substr(FRoot.size()), isFolder) == TIgnoreRules::TVerdict::Ignored)
        return true;
    return FIgnore && FIgnore->IsIgnored(path, name, isFolder);
}

bool TSearchScope::FitsMasks(std::string_view name) const
{
    // With no masks, every file name fits.
    return FMasks.empty() || std::any_of(FMasks.begin(), FMasks.end(), [&](const std::string& mask) {
               return TIgnoreRules::GlobMatches(mask, name, true);
           });
}

TIgnoreFileProblems TSearchScope::IgnoreFileProblems() const
{
    return FIgnore ? FIgnore->Problems() : TIgnoreFileProblems{};
}
