/*
 * Declares the VBScript highlighter, which derives from TSynBasicSyn and overrides only its names,
 * sample text and Clone.
 */
#pragma once

#include "Synbasicsyn.h"

// Microsoft VBScript.
class TSynVBScriptSyn : public TSynBasicSyn {
public:
    TSynVBScriptSyn();

    QString ClassName() const override { return QStringLiteral("TSynVBScriptSyn"); }
    QString GetLanguageName() const override { return QStringLiteral("MS VBScript"); }
    QString GetSampleSource() const override;
    TSynCustomHighlighter* Clone() const override;
};
