#pragma once

#include <QByteArrayView>

#include <vector>

class QsciLexer;
class QsciScintilla;
class TSynLexerSyn;

// The editor component's own lexer for a highlighter that names one
// (TSynLexerSyn), made for `editor` (its child) and coloured by the
// highlighter's scheme: each style the scheme names takes its attribute's
// colours and font style on the editor's font, every other style the
// editor's own font and colours, and all of them while the highlighter is
// not Enabled(). It follows every later change of the scheme. Strike-out,
// which the component's styles cannot draw, is not shown. Call
// editor->setLexer() with it afterwards.
QsciLexer* CreateComponentLexer(TSynLexerSyn* highlighter, QsciScintilla* editor);

// The style of every byte of `text` as the highlighter's lexer colours it,
// run without showing anything (a hidden editor; a QApplication must exist,
// on any platform, the offscreen one included). False when no lexer ran.
bool StyleWithComponentLexer(const TSynLexerSyn& highlighter, QByteArrayView text, std::vector<unsigned char>& styles);
