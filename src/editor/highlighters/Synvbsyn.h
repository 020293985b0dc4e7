/*
 * Declares the Visual Basic highlighter, which derives from TSynBasicSyn and overrides only its
 * names, sample text and Clone.
 */
#pragma once

#include "Synbasicsyn.h"

// Visual Basic (6 and earlier, with VBA's words).
class TSynVBSyn : public TSynBasicSyn {
public:
    TSynVBSyn();

    QString ClassName() const override { return QStringLiteral("TSynVBSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("Visual Basic"); }
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
};
