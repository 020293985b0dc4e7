#pragma once

#include "Synhighlighter.h"
#include "Synhighlighterutil.h"

// XML: elements (start, end and empty tags, across lines), attributes and
// their values, namespace declarations (xmlns, xmlns:prefix) with their own
// attributes, entity and character references in text and values, comments,
// CDATA sections, processing instructions (<?xml ... ?>), and DOCTYPE and
// other markup declarations (<!ELEMENT ...>, as in DTD files) including an
// internal subset [ ... ] across lines.
class TSynXMLSyn : public TSynCustomHighlighter {
public:
    TSynXMLSyn();

    QString ClassName() const override { return QStringLiteral("TSynXMLSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("XML"); }
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
    TSynRangeState TokenizeLine(std::string_view line, TSynRangeState state, std::vector<TSynToken>& tokens) const override;

    // Whether "{" and "}" inside attribute values are symbols (the attribute
    // value templates of XSLT, <a href="{$base}/x">). On by default.
    bool WantBracesParsed() const { return FWantBracesParsed; }
    void SetWantBracesParsed(bool value);

    // Attribute indexes, in name order.
    enum Attribute : int {
        atAttributeName, atAttributeValue, atCDATASection, atComment, atDOCTYPESection, atElementName,
        atEntityReference, atNamespaceAttributeName, atNamespaceAttributeValue, atProcessingInstruction, atSymbol,
        atText, atWhitespace
    };

private:
    bool ScanValue(TSynLineScanner& scanner, unsigned char quote, int attribute) const;

    bool FWantBracesParsed = true;
};
