/*
 * Keeps the colours and font style of each kind of token, and tells the owning highlighter's
 * listeners when one of them, the filter or the enabled flag really changes. An attribute made by
 * AddAttribute points back to its highlighter, so its setters reach
 * TSynCustomHighlighter::Changed, which calls every listener unless a copy is under way. Assign
 * raises that counter so that a whole copy ends in one call.
 */
#include "Synhighlighter.h"

// Only the four font style bits are kept: a style of 21 (16 + 4 + 1) is stored as 5, which is
// underline and bold.
TSynHighlighterAttributes::TSynHighlighterAttributes(QString name, TColor foreground, TColor background, int style)
    : FName(std::move(name)), FForeground(foreground), FBackground(background), FStyle(style & 15)
{
}

void TSynHighlighterAttributes::SetBackground(TColor color)
{
    if (FBackground != color) {
        FBackground = color;
        Changed();
    }
}

void TSynHighlighterAttributes::SetForeground(TColor color)
{
    if (FForeground != color) {
        FForeground = color;
        Changed();
    }
}

void TSynHighlighterAttributes::SetStyle(int style)
{
    style &= 15;
    if (FStyle != style) {
        FStyle = style;
        Changed();
    }
}

void TSynHighlighterAttributes::Assign(const TSynHighlighterAttributes& source)
{
    // Equal colours and style return with no notification; the name is never copied.
    if (FForeground == source.FForeground && FBackground == source.FBackground && FStyle == source.FStyle)
        return;
    FForeground = source.FForeground;
    FBackground = source.FBackground;
    FStyle = source.FStyle;
    Changed();
}

void TSynHighlighterAttributes::Changed()
{
    // An attribute not made by AddAttribute has no owner, so its changes reach no listener.
    if (FOwner)
        FOwner->Changed();
}

TSynCustomHighlighter::TSynCustomHighlighter(QString name, QString defaultFilter)
    : FName(std::move(name)), FDefaultFilter(std::move(defaultFilter))
{
}

TSynCustomHighlighter::~TSynCustomHighlighter() = default;

int TSynCustomHighlighter::AddAttribute(QString name, TColor foreground, TColor background, int style)
{
    FAttributes.push_back(std::make_unique<TSynHighlighterAttributes>(std::move(name), foreground, background, style));
    FAttributes.back()->FOwner = this;
    return static_cast<int>(FAttributes.size()) - 1;
}

TSynHighlighterAttributes* TSynCustomHighlighter::AttributeByName(const QString& name) const
{
    for (const auto& attribute : FAttributes)
        if (attribute->Name() == name)
            return attribute.get();
    return nullptr;
}

void TSynCustomHighlighter::SetDefaultFilter(const QString& filter)
{
    if (FDefaultFilter != filter) {
        FDefaultFilter = filter;
        Changed();
    }
}

void TSynCustomHighlighter::SetEnabled(bool enabled)
{
    if (FEnabled != enabled) {
        FEnabled = enabled;
        Changed();
    }
}

void TSynCustomHighlighter::Assign(const TSynCustomHighlighter& source)
{
    // One notification for the whole copy, not one per attribute.
    ++FUpdating;
    // Attributes missing here are skipped, and ours that `source` lacks keep their values; each
    // copied attribute's own notification is swallowed by the counter.
    for (const auto& attribute : source.FAttributes)
        if (TSynHighlighterAttributes* own = AttributeByName(attribute->Name()))
            own->Assign(*attribute);
    FDefaultFilter = source.FDefaultFilter;
    FEnabled = source.FEnabled;
    --FUpdating;
    // Called even when nothing differed, so listeners hear of every Assign.
    Changed();
}

int TSynCustomHighlighter::AddChangeListener(std::function<void()> listener)
{
    FListeners.emplace_back(FNextListenerId, std::move(listener));
    return FNextListenerId++;
}

void TSynCustomHighlighter::RemoveChangeListener(int id)
{
    std::erase_if(FListeners, [id](const auto& entry) { return entry.first == id; });
}

void TSynCustomHighlighter::Changed()
{
    // While Assign is copying, calls are dropped; it calls once at the end.
    if (FUpdating > 0)
        return;
    // A listener may remove itself while being told.
    const auto listeners = FListeners;
    for (const auto& entry : listeners)
        entry.second();
}
