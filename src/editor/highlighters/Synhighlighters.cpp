/*
 * Builds a fresh set of highlighters, one of each table class followed by the component lexers'
 * ones, and lays the table's own colours and options over the class defaults. A highlighter's
 * position in the result is its table position, so inserting or reordering a line shifts every
 * later filter index.
 */
#include "Synhighlighters.h"

#include "Synasmsyn.h"
#include "Syncppsyn.h"
#include "Syncssyn.h"
#include "Syncsssyn.h"
#include "Syndfmsyn.h"
#include "Synhtmlsyn.h"
#include "Syninisyn.h"
#include "Synjavasyn.h"
#include "Synjscriptsyn.h"
#include "Synlexersyn.h"
#include "Synpassyn.h"
#include "Synperlsyn.h"
#include "Synphpsyn.h"
#include "Synpythonsyn.h"
#include "Synrubysyn.h"
#include "Synvbscriptsyn.h"
#include "Synvbsyn.h"
#include "Synxmlsyn.h"

std::vector<std::unique_ptr<TSynCustomHighlighter>> CreateHighlighters()
{
    std::vector<std::unique_ptr<TSynCustomHighlighter>> highlighters;
    // One line per highlighter, in table order (see the header).
    highlighters.push_back(std::make_unique<TSynCppSyn>());
    highlighters.push_back(std::make_unique<TSynPasSyn>());
    highlighters.push_back(std::make_unique<TSynDfmSyn>());
    highlighters.push_back(std::make_unique<TSynIniSyn>());
    highlighters.push_back(std::make_unique<TSynJavaSyn>());
    highlighters.push_back(std::make_unique<TSynPerlSyn>());
    highlighters.push_back(std::make_unique<TSynPHPSyn>());
    highlighters.push_back(std::make_unique<TSynAsmSyn>());
    // XML is the one entry set up before it joins the list, with brace parsing turned off.
    auto xml = std::make_unique<TSynXMLSyn>();
    xml->SetWantBracesParsed(false);
    highlighters.push_back(std::move(xml));
    highlighters.push_back(std::make_unique<TSynCSSyn>());
    highlighters.push_back(std::make_unique<TSynCssSyn>());
    highlighters.push_back(std::make_unique<TSynHTMLSyn>());
    highlighters.push_back(std::make_unique<TSynJScriptSyn>());
    highlighters.push_back(std::make_unique<TSynVBScriptSyn>());
    highlighters.push_back(std::make_unique<TSynPythonSyn>());
    highlighters.push_back(std::make_unique<TSynRubySyn>());
    highlighters.push_back(std::make_unique<TSynVBSyn>());

    // Settings of the table that differ from the class defaults.
    for (const auto& highlighter : highlighters) {
        // Matched by component name. Each class named here must have attributes spelled exactly as
        // written, since AttributeByName gives null for an unknown name and the result is used
        // directly.
        if (highlighter->Name() == QLatin1String("Cpp")) {
            highlighter->AttributeByName(QStringLiteral("Comment"))->SetForeground(clBlue);
            highlighter->AttributeByName(QStringLiteral("Preprocessor"))->SetForeground(clGreen);
        } else if (highlighter->Name() == QLatin1String("Pas")) {
            // Pas gets only the comment colour; every other table entry keeps its class defaults.
            highlighter->AttributeByName(QStringLiteral("Comment"))->SetForeground(clBlue);
        }
    }
    // Then the languages of the editor component's lexers, after the
    // table's own: where both list a pattern, the table's highlighter is
    // the one offered.
    for (auto& highlighter : CreateLexerHighlighters())
        highlighters.push_back(std::move(highlighter));
    // The vector owns every highlighter, and each one is newly made on every call.
    return highlighters;
}
