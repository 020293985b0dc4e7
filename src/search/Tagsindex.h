#pragma once

#include "search/Fuzzymatch.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The symbols of a tree as ctags lists them (the classic tags format, with
// line numbers: "name<TAB>file<TAB>line;"<TAB>kind<TAB>line:N<TAB>scope"),
// for Go to Definition and Go to Symbol. Window-free and read-only once made:
// a change makes a new index (WithFile), so the windows read one while the
// next is being made on another thread.
//
// Reading never trusts the text: a line that is no tag (too long, fields
// missing, no line number) is skipped and counted, so a huge or damaged tags
// file costs time, never a crash.
struct TTag {
    QString Name;
    QString File; // as ctags was given it: relative to the root
    int Line = 0;
    QString Kind; // "function", "class", ...
    QString Scope; // "class:Shape", or empty
    bool operator==(const TTag&) const = default;
};

class TTagsIndex {
public:
    // Tags lines longer than this are skipped: no symbol is this long, and
    // a damaged file may have no line ends at all.
    static constexpr std::size_t LongestLine = 64 * 1024;

    // Adds the tags of ctags' output; returns the lines skipped.
    std::uint64_t Read(std::string_view text);
    // Reads a tags file in pieces; false when it cannot be read.
    bool ReadFile(const QString& path, QString* error = nullptr);
    // Sorts by name; call once the tags are read.
    void Finish();

    std::size_t Count() const { return FTags.size(); }
    std::uint64_t Skipped() const { return FSkipped; }

    // The definitions of exactly `name` (letter case counts), those in
    // `preferredFile` first, then by file and line.
    std::vector<TTag> Definitions(const QString& name, const QString& preferredFile = QString()) const;
    // The symbols of one file, in the order of their lines.
    std::vector<TTag> FileSymbols(const QString& file) const;
    // Every symbol, by file and line (the tags of one file, most often).
    std::vector<TTag> AllSymbols() const;
    // The symbols whose names match the query, best first, `limit` at most.
    std::vector<TTag> Search(const TFuzzyQuery& query, std::size_t limit) const;

    // A copy with the tags of `file` replaced by those of `fileTags` (no
    // tags: the file went, or holds no symbols).
    TTagsIndex WithFile(const QString& file, const TTagsIndex& fileTags) const;

private:
    struct TEntry {
        std::uint64_t Mask;
        std::uint32_t Name;
        std::uint32_t Scope;
        std::uint32_t Line;
        std::uint32_t File;
        std::uint16_t NameLength;
        std::uint16_t ScopeLength;
        std::uint16_t Kind;
    };
    bool ReadLine(std::string_view line);
    std::uint32_t Store(std::string_view bytes);
    std::uint32_t FileNumber(std::string_view file);
    std::uint16_t KindNumber(std::string_view kind);
    std::string_view NameOf(const TEntry& entry) const { return {FBytes.data() + entry.Name, entry.NameLength}; }
    TTag TagOf(const TEntry& entry) const;
    void Append(const TTagsIndex& other, std::uint32_t entry);

    std::string FBytes;
    std::vector<TEntry> FTags;
    std::vector<std::string> FFiles;
    std::unordered_map<std::string, std::uint32_t> FFileNumbers;
    std::vector<std::string> FKinds;
    std::vector<std::uint32_t> FByName; // entries in the order of their names
    std::uint64_t FSkipped = 0;
};
