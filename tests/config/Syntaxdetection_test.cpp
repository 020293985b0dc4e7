#include "config/Syntaxdetection.h"
#include "config/Syntaxsettings.h"
#include "editor/highlighters/Synhighlighters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class SyntaxDetectionTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    std::vector<std::unique_ptr<TSynCustomHighlighter>> owned = CreateHighlighters();
    std::vector<TSynCustomHighlighter*> table;
    void SetUp() override
    {
        for (auto& highlighter : owned)
            table.push_back(highlighter.get());
    }
    // The component name of what opening the file offers first, "" for plain text.
    QString Picked(const QString& name, const QByteArray& content)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const std::vector<TSynCustomHighlighter*> candidates = HighlighterCandidatesOfFile(table, path);
        return candidates.empty() ? QString() : candidates.front()->Name();
    }
};

struct DetectionCase {
    const char* name;
    const char* content;
    const char* highlighter;
};

const std::vector<DetectionCase>& DetectionCases()
{
    static const QByteArray manyLines = QByteArray("x\n").repeated(20);
    static const std::string farModeLine = "# vim: set ft=ruby:\n" + manyLines.toStdString() + "# middle\n" + manyLines.toStdString();
    static const std::vector<DetectionCase> cases = {
        // The name decides whenever a pattern matches it.
        {"a.cpp", "#!/usr/bin/env python3\n", "Cpp"},
        {"b.pas", "# -*- python -*-\n", "Pas"},
        // C++ by every usual name.
        {"a.cc", "", "Cpp"},
        {"a.CXX", "", "Cpp"},
        {"a.c++", "", "Cpp"},
        {"a.hh", "", "Cpp"},
        {"a.hxx", "", "Cpp"},
        {"a.tcc", "", "Cpp"},
        {"a.ipp", "", "Cpp"},
        {"a.inl", "", "Cpp"},
        // Emacs mode lines, on the first line or after a "#!" line.
        {"vector", "// <vector> -*- C++ -*-\n\n#include <bits/c++config.h>\n", "Cpp"},
        {"bom", "\xEF\xBB\xBF// -*- c++ -*-\n", "Cpp"},
        {"tool", "#!/usr/bin/perl\n# -*- mode: python; coding: utf-8 -*-\n", "Python"},
        {"local", "# -*- coding: utf-8; mode: Ruby -*-\n", "Ruby"},
        {"late", "x\ny\n// -*- C++ -*-\n", ""},
        // "#!" lines, through env and with versions.
        {"run", "#!/usr/bin/env python3\n", "Python"},
        {"run2", "#! /usr/bin/python3.11 -u\n", "Python"},
        {"run3", "#!/usr/bin/env -S ruby -w\n", "Ruby"},
        {"run4", "#!/usr/bin/env LANG=C perl\n", "Perl"},
        {"run5", "#!/usr/bin/env -u HOME node\n", "JScript"},
        {"run6", "#!/usr/local/bin/php8.1\n", "PHP"},
        {"run7", "#!\n", ""},
        // Vim mode lines in the first or last five lines.
        {"v1", "# vim: set ft=ruby:\n", "Ruby"},
        {"v2", "text\n\n# vi: filetype=python\n", "Python"},
        {"v3", "/* ex: syntax=cpp.doxygen */\n", "Cpp"},
        {"v4", "novim: ft=ruby\n", ""},
        {"v5", "# vim: ts=4 sw=4 ft=perl\n", "Perl"},
        {"v6", farModeLine.c_str(), "Ruby"},
        {"v7", ("x\n" + manyLines.toStdString() + "# vim: ft=ruby\n" + manyLines.toStdString()).c_str(), ""},
        // The component lexers' languages, by name, whole name or content.
        {"a.sh", "", "Bash"},
        {"build", "#!/bin/sh\n", "Bash"},
        {"run8", "#!/usr/bin/env bash\n", "Bash"},
        {"Makefile", "all:\n", "Makefile"},
        {"makefile", "", "Makefile"},
        {"GNUmakefile", "", "Makefile"},
        {"rules", "# vim: ft=make\n", "Makefile"},
        {"CMakeLists.txt", "", "CMake"},
        {"notes.txt", "", ""},
        {"a.rs", "", "Rust"},
        {"lib", "// -*- mode: rust -*-\n", "Rust"},
        {"a.go", "", "Go"},
        {"a.ts", "", "TypeScript"},
        {"README.md", "", "Markdown"},
        {"fix.patch", "", "Diff"},
        {"run9", "#!/usr/bin/env -S lua5.4\n", "Lua"},
        {"run10", "#!/usr/bin/tclsh8.6\n", "Tcl"},
        // A language no highlighter knows, or nothing at all: plain text.
        {"cobol", "      * -*- mode: cobol -*-\n", ""},
        {"unknown", "#!/usr/bin/gawk -f\n", ""},
        {"README", "Some words.\n", ""},
        {"empty", "", ""},
    };
    return cases;
}

TEST_F(SyntaxDetectionTest, NameThenModeLineThenInterpreterChoose)
{
    for (const DetectionCase& row : DetectionCases())
        EXPECT_EQ(Picked(QString::fromUtf8(row.name), QByteArray(row.content)), QString::fromUtf8(row.highlighter))
            << row.name << ": " << row.content;
}

// Where a pattern of the program's own highlighters and one of a component
// lexer's language meet, only the program's is offered.
TEST_F(SyntaxDetectionTest, TheProgramsOwnHighlightersKeepTheirPatterns)
{
    table[0]->SetDefaultFilter(QStringLiteral("C++ and more (*.cpp;*.sh)|*.cpp;*.sh"));
    const std::vector<TSynCustomHighlighter*> candidates = HighlighterCandidates(table, QStringLiteral("/x/a.SH"));
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates.front()->Name(), "Cpp");
}

TEST_F(SyntaxDetectionTest, AFifoOrAFolderIsNotRead)
{
    const QString fifo = folder.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(HighlighterOfContent(table, fifo), nullptr); // would block if it were read
    EXPECT_EQ(HighlighterOfContent(table, folder.path()), nullptr);
    EXPECT_EQ(HighlighterOfContent(table, folder.filePath("missing")), nullptr);
}

TEST(SyntaxDetection, LanguageOfContentReadsTheTailForVim)
{
    EXPECT_EQ(LanguageOfContent("no mode line here\n", "...\n# vim: set filetype=sh :\n"), "sh");
    EXPECT_EQ(LanguageOfContent("#!/bin/bash\n", "#!/bin/bash\n"), "bash");
}

} // namespace
