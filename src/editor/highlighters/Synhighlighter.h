#pragma once

#include "platform/Colors.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// Font style bits of an attribute; their sum is the style integer that the
// configuration file stores (0..15).
enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TSynCustomHighlighter;

// One kind of token (comment, string, ...) with its colours and font style.
// clNone for a colour means "the editor's own colour".
class TSynHighlighterAttributes {
public:
    TSynHighlighterAttributes(QString name, TColor foreground = clNone, TColor background = clNone, int style = 0);

    const QString& Name() const { return FName; }
    TColor Background() const { return FBackground; }
    TColor Foreground() const { return FForeground; }
    int Style() const { return FStyle; }
    void SetBackground(TColor color);
    void SetForeground(TColor color);
    void SetStyle(int style);
    int GetStyleFromInt() const { return FStyle; }
    void SetStyleFromInt(int style) { SetStyle(style); }
    // Colours and style of `source`; the name stays.
    void Assign(const TSynHighlighterAttributes& source);

private:
    friend class TSynCustomHighlighter;
    void Changed();

    QString FName;
    TColor FForeground;
    TColor FBackground;
    int FStyle;
    TSynCustomHighlighter* FOwner = nullptr;
};

// A token of one line: bytes [start, start + length) drawn with attribute
// `attribute` (an index into the highlighter's attributes, from 0).
struct TSynToken {
    std::uint32_t start;
    std::uint32_t length;
    std::uint32_t attribute;
};

// The state a line leaves for the next one (inside a block comment, a string
// that continues, ...). 0 is the state at the start of a text. It must fit the
// editor's per-line state, a 32-bit integer.
using TSynRangeState = std::uint32_t;

// A language highlighter. It knows nothing of widgets: given one line (its
// bytes, without the line end) and the state the previous line left, it
// appends the line's tokens, which cover the line exactly, in order, each at
// least one byte long, and returns the state for the next line. Tokenising
// never fails on any input.
//
// The attributes are fixed at construction, in the order of their names
// sorted without letter case; their positions (from 1) are the "Attr" keys of
// the configuration file, so the order is a file format.
class TSynCustomHighlighter {
public:
    virtual ~TSynCustomHighlighter();

    // Class name ("TSynCppSyn") and component name ("Cpp").
    virtual QString ClassName() const = 0;
    const QString& Name() const { return FName; }
    virtual QString GetLanguageName() const = 0;
    virtual QString GetSampleSource() const = 0;
    virtual TSynCustomHighlighter* Clone() const = 0;

    const QString& DefaultFilter() const { return FDefaultFilter; }
    void SetDefaultFilter(const QString& filter);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);

    int GetAttribCount() const { return static_cast<int>(FAttributes.size()); }
    TSynHighlighterAttributes* GetAttribute(int index) const { return FAttributes.at(static_cast<size_t>(index)).get(); }
    // The attribute of that name, or null.
    TSynHighlighterAttributes* AttributeByName(const QString& name) const;

    // Copies from a highlighter of the same class: the attributes by name,
    // DefaultFilter and Enabled.
    void Assign(const TSynCustomHighlighter& source);

    virtual TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state,
                                        std::vector<TSynToken>& tokens) const = 0;

    // Called after any change of the filter, the enabled flag or an attribute.
    // Returns an id for RemoveChangeListener.
    int AddChangeListener(std::function<void()> listener);
    void RemoveChangeListener(int id);

protected:
    TSynCustomHighlighter(QString name, QString defaultFilter);
    // Adds the next attribute; returns its index.
    int AddAttribute(QString name, TColor foreground = clNone, TColor background = clNone, int style = 0);
    void Changed();

private:
    friend class TSynHighlighterAttributes;
    QString FName;
    QString FDefaultFilter;
    bool FEnabled = true;
    std::vector<std::unique_ptr<TSynHighlighterAttributes>> FAttributes;
    std::vector<std::pair<int, std::function<void()>>> FListeners;
    int FNextListenerId = 1;
    int FUpdating = 0;
};
