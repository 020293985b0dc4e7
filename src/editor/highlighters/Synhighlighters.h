#pragma once

#include "Synhighlighter.h"

#include <memory>
#include <vector>

// The program's language highlighters, newly made, in the order of the
// program's table of highlighters (the order of the Open dialog's filters,
// so position k is filter index k): Cpp, Pas, Dfm, Ini, Java, Perl, PHP, Asm,
// Xml, CSharp, Css, HTML, JScript, VBScript, Python, Ruby, VB. Each carries
// the table's own settings on top of its class defaults. After them come the
// languages the editor component's own lexers colour (TSynLexerSyn, in the
// order of TSynComponentLexer).
std::vector<std::unique_ptr<TSynCustomHighlighter>> CreateHighlighters();
