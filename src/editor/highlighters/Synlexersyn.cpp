/*
 * Turns a table of the editor component's lexers into highlighters: each row holds a lexer's enum
 * value, its section and language names, a file filter, the styles the lexer draws with their
 * default colours and font styles, and a sample text. TSynLexerSyn builds one attribute per listed
 * style, in order of name, and keeps two maps between the lexer's style numbers and those
 * attribute indices, which the factory's lexers and scheme binding use to put each attribute's
 * colours on its style. Its own TokenizeLine colours a whole line with the default attribute and
 * carries no state between lines, leaving colour by style to the component lexer.
 * CreateLexerHighlighters makes one highlighter for every row of the table.
 */
#include "Synlexersyn.h"

#include <algorithm>

namespace {

// One row of the table below. Rows are only read, through LanguageOf, and live in a function-local
// static, so pointers to their strings and references to their style lists stay valid for the
// whole run.
struct TLexerLanguage {
    // The lexer this row serves. LanguageOf finds a row by position, not by this field, so the row
    // must sit at the position equal to this value; CreateLexerHighlighters reads it to make each
    // row's highlighter, which then looks its row up again by position.
    TSynComponentLexer lexer;
    const char* name;     // component name, the suffix of the "SYNTAX:" section
    const char* language; // language name
    // A description, a '|' and the patterns separated by ';', passed to TSynCustomHighlighter as
    // its second argument and read as UTF-8, while name and language are read as Latin-1.
    const char* filter;
    // The styles the lexer describes, with the colours and font styles it
    // draws them in by default (colours as 0x00BBGGRR; its black text and
    // white paper are the editor's own colours here, clNone). Styles of
    // other languages that a shared lexer knows (the C++ lexer's Pike and
    // Vala strings for Go) are left out.
    std::vector<TSynLexerStyle> styles;
    // The text GetSampleSource returns, read as UTF-8 on each call.
    const char* sample;
};

// clang-format off
const std::vector<TLexerLanguage>& Languages()
{
    // Built on the first call and kept for the rest of the run; C++ runs that first initialisation
    // once even when several threads reach it together. Style numbers in a row need not be
    // contiguous: the Makefile row jumps from 5 to 9 and the SQL row skips 12, 14 and 16, and the
    // constructor turns each such gap into -1 in the style-to-attribute map.
    static const std::vector<TLexerLanguage> languages = {
    {TSynComponentLexer::Bash, "Bash", "Bash",
     "Shell Scripts (*.sh;*.bash;*.zsh;*.ksh)|*.sh;*.bash;*.zsh;*.ksh;*.bashrc;*.bash_profile;*.profile",
     {
         {0, "Default", 0x808080, clNone, 0},
         {1, "Error", 0x00ffff, 0x0000ff, 0},
         {2, "Comment", 0x007f00, clNone, 0},
         {3, "Number", 0x7f7f00, clNone, 0},
         {4, "Keyword", 0x7f0000, clNone, 1},
         {5, "Double-quoted string", 0x7f007f, clNone, 0},
         {6, "Single-quoted string", 0x7f007f, clNone, 0},
         {7, "Operator", clNone, clNone, 1},
         {8, "Identifier", clNone, clNone, 0},
         {9, "Scalar", clNone, 0xe0e0ff, 0},
         {10, "Parameter expansion", clNone, 0xe0ffff, 0},
         {11, "Backticks", 0x00ffff, 0x8080a0, 0},
         {12, "Here document delimiter", clNone, 0xddd0dd, 0},
         {13, "Single-quoted here document", 0x7f007f, 0xddd0dd, 0},
     },
     "#!/bin/sh\n"
            "# Builds the program in a folder of its own\n"
            "set -eu\n"
            "build=\"${1:-build}\"\n"
            "if [ ! -d \"$build\" ]; then\n"
            "    mkdir -p \"$build\"\n"
            "fi\n"
            "for target in lectorn tests; do\n"
            "    echo 'building' \"$target\" $((1 + 2))\n"
            "done\n"
            "cat <<EOF\n"
            "Done in `pwd`\n"
            "EOF\n"},
    {TSynComponentLexer::Makefile, "Makefile", "Makefile",
     "Makefiles (Makefile;*.mk;*.mak)|Makefile;GNUmakefile;Makefile.am;Makefile.in;*.mk;*.mak",
     {
         {0, "Default", clNone, clNone, 0},
         {1, "Comment", 0x007f00, clNone, 0},
         {2, "Preprocessor", 0x007f7f, clNone, 0},
         {3, "Variable", 0x800000, clNone, 0},
         {4, "Operator", clNone, clNone, 0},
         {5, "Target", 0x0000a0, clNone, 0},
         {9, "Error", 0x00ffff, 0x0000ff, 0},
     },
     "# Builds the program\n"
            "CXX ?= g++\n"
            "CXXFLAGS = -O2 -Wall\n"
            "OBJECTS := main.o util.o\n"
            "\n"
            ".PHONY: all clean\n"
            "all: lectorn\n"
            "\n"
            "lectorn: $(OBJECTS)\n"
            "\t$(CXX) $(CXXFLAGS) -o $@ $^\n"
            "\n"
            "include depend.mk\n"},
    {TSynComponentLexer::CMake, "CMake", "CMake",
     "CMake Files (CMakeLists.txt;*.cmake)|CMakeLists.txt;*.cmake",
     {
         {0, "Default", clNone, clNone, 0},
         {1, "Comment", 0x007f00, clNone, 0},
         {2, "String", 0x7f007f, 0xeeeeee, 0},
         {3, "Left quoted string", 0x7f007f, 0xeeeeee, 0},
         {4, "Right quoted string", 0x7f007f, 0xeeeeee, 0},
         {5, "Function", 0x7f0000, clNone, 1},
         {6, "Variable", 0x000080, clNone, 0},
         {7, "Label", 0x0033cc, clNone, 0},
         {8, "User defined", clNone, clNone, 0},
         {9, "WHILE block", 0x7f0000, clNone, 1},
         {10, "FOREACH block", 0x7f0000, clNone, 1},
         {11, "IF block", 0x7f0000, clNone, 1},
         {12, "MACRO block", 0x7f0000, clNone, 1},
         {13, "Variable within a string", 0x0033cc, 0xeeeeee, 0},
         {14, "Number", 0x7f7f00, clNone, 0},
     },
     "# The program and its tests\n"
            "cmake_minimum_required(VERSION 3.16)\n"
            "project(Lectorn LANGUAGES CXX)\n"
            "set(SOURCES main.cpp \"util.cpp\")\n"
            "if(BUILD_TESTING)\n"
            "  add_subdirectory(tests)\n"
            "endif()\n"
            "add_executable(lectorn ${SOURCES})\n"},
    {TSynComponentLexer::JSON, "JSON", "JSON",
     "JSON Files (*.json)|*.json;*.jsonc;*.geojson;*.webmanifest",
     {
         {0, "Default", clNone, clNone, 0},
         {1, "Number", 0x7f7f00, clNone, 0},
         {2, "String", 0x00007f, clNone, 0},
         {3, "Unclosed string", 0xffffff, 0x0000ff, 0},
         {4, "Property", 0xe80a88, clNone, 0},
         {5, "Escape sequence", 0x2e980b, clNone, 0},
         {6, "Line comment", 0xaebb05, clNone, 2},
         {7, "Block comment", 0xaebb05, clNone, 0},
         {8, "Operator", 0x4a6418, clNone, 0},
         {9, "IRI", 0xff0000, clNone, 0},
         {10, "JSON-LD compact IRI", 0xc137d1, clNone, 0},
         {11, "JSON keyword", 0xa7ce0b, clNone, 1},
         {12, "JSON-LD keyword", 0x0628ec, clNone, 0},
         {13, "Parsing error", 0xffffff, 0x0000ff, 0},
     },
     "{\n"
            "    \"name\": \"lectorn\",\n"
            "    \"version\": 2,\n"
            "    \"ratio\": 1.5e3,\n"
            "    \"tags\": [\"viewer\", \"editor\"],\n"
            "    \"stable\": true,\n"
            "    \"parent\": null\n"
            "}\n"},
    {TSynComponentLexer::YAML, "YAML", "YAML",
     "YAML Files (*.yaml;*.yml)|*.yaml;*.yml",
     {
         {0, "Default", clNone, clNone, 0},
         {1, "Comment", 0x008800, clNone, 0},
         {2, "Identifier", 0x880000, clNone, 1},
         {3, "Keyword", 0x880088, clNone, 0},
         {4, "Number", 0x000088, clNone, 0},
         {5, "Reference", 0x888800, clNone, 0},
         {6, "Document delimiter", 0xffffff, 0x880000, 1},
         {7, "Text block marker", 0x663333, clNone, 0},
         {8, "Syntax error marker", 0xffffff, 0x0000ff, 3},
         {9, "Operator", clNone, clNone, 0},
     },
     "# Build settings\n"
            "---\n"
            "name: lectorn\n"
            "version: 2\n"
            "steps:\n"
            "  - run: make -j2\n"
            "    timeout: 600\n"
            "  - name: \"tests\"\n"
            "enabled: true\n"
            "anchor: &base { os: linux }\n"},
    {TSynComponentLexer::Markdown, "Markdown", "Markdown",
     "Markdown Files (*.md;*.markdown)|*.md;*.markdown;*.mkd;*.mdown",
     {
         {0, "Default", clNone, clNone, 0},
         {1, "Special", 0xff00cc, clNone, 0},
         {2, "Strong emphasis using double asterisks", 0x664422, clNone, 1},
         {3, "Strong emphasis using double underscores", 0x664422, clNone, 1},
         {4, "Emphasis using single asterisks", 0x880088, clNone, 2},
         {5, "Emphasis using single underscores", 0x880088, clNone, 2},
         {6, "Level 1 header", 0x0077ff, clNone, 1},
         {7, "Level 2 header", 0x0066dd, clNone, 1},
         {8, "Level 3 header", 0x0055bb, clNone, 1},
         {9, "Level 4 header", 0x004499, clNone, 1},
         {10, "Level 5 header", 0x003377, clNone, 1},
         {11, "Level 6 header", 0x002255, clNone, 1},
         {12, "Pre-char", clNone, 0xaaeeee, 0},
         {13, "Unordered list item", 0x005d82, 0xc3d8de, 0},
         {14, "Ordered list item", 0x700000, 0xe1c3b8, 0},
         {15, "Block quote", 0x006600, 0xcbdccb, 0},
         {16, "Strike out", 0xdddddd, 0x0000aa, 0},
         {17, "Horizontal rule", 0x1b1c1f, 0xc9d1e7, 0},
         {18, "Link", 0xaa0000, clNone, 4},
         {19, "Code between backticks", 0x7f007f, 0xefffef, 0},
         {20, "Code between double backticks", 0x7f007f, 0xefffef, 0},
         {21, "Code block", 0x8a4500, 0xf5e0c5, 0},
     },
     "# Lectorn\n"
            "\n"
            "A *source code* viewer and **light** editor.\n"
            "\n"
            "## Building\n"
            "\n"
            "1. Install the packages.\n"
            "2. Run `cmake --build build`.\n"
            "\n"
            "> Read the [guide](docs/guide.md) first.\n"
            "\n"
            "```\n"
            "make -j2\n"
            "```\n"},
    {TSynComponentLexer::Diff, "Diff", "Diff",
     "Diff Files (*.diff;*.patch)|*.diff;*.patch",
     {
         {0, "Default", clNone, clNone, 0},
         {1, "Comment", 0x007f00, clNone, 0},
         {2, "Command", 0x007f7f, clNone, 0},
         {3, "Header", 0x00007f, clNone, 0},
         {4, "Position", 0x7f007f, clNone, 0},
         {5, "Removed line", 0x7f7f00, clNone, 0},
         {6, "Added line", 0x7f0000, clNone, 0},
         {7, "Changed line", 0x7f7f7f, clNone, 0},
         {8, "Added adding patch", 0x7f0000, clNone, 0},
         {9, "Removed adding patch", 0x7f0000, clNone, 0},
         {10, "Added removing patch", 0x7f7f00, clNone, 0},
         {11, "Removed removing patch", 0x7f7f00, clNone, 0},
     },
     "diff --git a/src/main.cpp b/src/main.cpp\n"
            "index 1234567..89abcde 100644\n"
            "--- a/src/main.cpp\n"
            "+++ b/src/main.cpp\n"
            "@@ -1,4 +1,4 @@\n"
            " #include <cstdio>\n"
            "-int main() { return 1; }\n"
            "+int main() { return 0; }\n"},
    {TSynComponentLexer::Properties, "Properties", "Properties",
     "Properties Files (*.properties;*.conf;*.cfg)|*.properties;*.conf;*.cfg",
     {
         {0, "Default", clNone, clNone, 0},
         {1, "Comment", 0x7f7f00, clNone, 0},
         {2, "Section", 0x7f007f, 0xf0f0e0, 0},
         {3, "Assignment", 0x0060b0, clNone, 0},
         {4, "Default value", 0x007f7f, clNone, 0},
         {5, "Key", clNone, clNone, 0},
     },
     "# Settings of the viewer\n"
            "[window]\n"
            "width=800\n"
            "height = 600\n"
            "; a remark\n"
            "title: Lectorn\n"},
    {TSynComponentLexer::Lua, "Lua", "Lua",
     "Lua Files (*.lua)|*.lua",
     {
         {0, "Default", clNone, clNone, 0},
         {1, "Comment", 0x007f00, 0xf0f0d0, 0},
         {2, "Line comment", 0x007f00, clNone, 0},
         {4, "Number", 0x7f7f00, clNone, 0},
         {5, "Keyword", 0x7f0000, clNone, 0},
         {6, "String", 0x7f007f, clNone, 0},
         {7, "Character", 0x7f007f, clNone, 0},
         {8, "Literal string", 0x7f007f, 0xffffe0, 0},
         {9, "Preprocessor", 0x007f7f, clNone, 0},
         {10, "Operator", clNone, clNone, 0},
         {11, "Identifier", clNone, clNone, 0},
         {12, "Unclosed string", clNone, 0xe0c0e0, 0},
         {13, "Basic functions", 0x7f0000, 0xd0ffd0, 0},
         {14, "String, table and maths functions", 0x7f0000, 0xffd0d0, 0},
         {15, "Coroutines, i/o and system facilities", 0x7f0000, 0xd0d0ff, 0},
         {16, "User defined 1", clNone, clNone, 0},
         {17, "User defined 2", clNone, clNone, 0},
         {18, "User defined 3", clNone, clNone, 0},
         {19, "User defined 4", clNone, clNone, 0},
         {20, "Label", 0x007f7f, clNone, 0},
     },
     "-- Sums the numbers of a table\n"
            "local function sum(values)\n"
            "  local total = 0\n"
            "  for _, value in ipairs(values) do\n"
            "    total = total + value\n"
            "  end\n"
            "  return total\n"
            "end\n"
            "--[[ a longer\n"
            "     comment ]]\n"
            "print(\"sum: \" .. sum({1, 2, 3.5}))\n"},
    {TSynComponentLexer::Batch, "Batch", "Batch",
     "Batch Files (*.bat;*.cmd)|*.bat;*.cmd",
     {
         {0, "Default", clNone, clNone, 0},
         {1, "Comment", 0x007f00, clNone, 0},
         {2, "Keyword", 0x7f0000, clNone, 1},
         {3, "Label", 0x7f007f, 0x606060, 0},
         {4, "Hide command character", 0x007f7f, clNone, 0},
         {5, "External command", 0x7f0000, clNone, 1},
         {6, "Variable", 0x800080, clNone, 0},
         {7, "Operator", clNone, clNone, 0},
     },
     "@echo off\n"
            "rem Builds the program\n"
            "set BUILD=build\n"
            "if not exist %BUILD% mkdir %BUILD%\n"
            ":loop\n"
            "cd %BUILD% && cmake ..\n"
            "goto :eof\n"},
    {TSynComponentLexer::SQL, "SQL", "SQL",
     "SQL Files (*.sql)|*.sql",
     {
         {0, "Default", 0x808080, clNone, 0},
         {1, "Comment", 0x007f00, clNone, 0},
         {2, "Comment line", 0x007f00, clNone, 0},
         {3, "JavaDoc style comment", 0x7f7f7f, clNone, 0},
         {4, "Number", 0x7f7f00, clNone, 0},
         {5, "Keyword", 0x7f0000, clNone, 1},
         {6, "Double-quoted string", 0x7f007f, clNone, 0},
         {7, "Single-quoted string", 0x7f007f, clNone, 0},
         {8, "SQL*Plus keyword", 0x007f7f, clNone, 0},
         {9, "SQL*Plus prompt", 0x007f00, 0xe0ffe0, 0},
         {10, "Operator", clNone, clNone, 1},
         {11, "Identifier", clNone, clNone, 0},
         {13, "SQL*Plus comment", 0x007f00, clNone, 0},
         {15, "# comment line", 0x007f00, clNone, 0},
         {17, "JavaDoc keyword", 0xa06030, clNone, 0},
         {18, "JavaDoc keyword error", 0x204080, clNone, 0},
         {19, "User defined 1", 0x82004b, clNone, 0},
         {20, "User defined 2", 0x4000b0, clNone, 0},
         {21, "User defined 3", 0x00008b, clNone, 0},
         {22, "User defined 4", 0x800080, clNone, 0},
         {23, "Quoted identifier", clNone, clNone, 0},
         {24, "Quoted operator", clNone, clNone, 0},
     },
     "-- The most recent files\n"
            "CREATE TABLE recent (\n"
            "    id INTEGER PRIMARY KEY,\n"
            "    path VARCHAR(260) NOT NULL\n"
            ");\n"
            "SELECT path, COUNT(*) FROM recent\n"
            "WHERE path LIKE '%.cpp' /* sources */\n"
            "GROUP BY path;\n"},
    {TSynComponentLexer::TeX, "TeX", "TeX",
     "TeX Files (*.tex;*.sty;*.cls)|*.tex;*.sty;*.cls;*.ltx;*.dtx",
     {
         {0, "Default", 0x3f3f3f, clNone, 0},
         {1, "Special", 0x7f7f00, clNone, 0},
         {2, "Group", 0x00007f, clNone, 0},
         {3, "Symbol", 0x007f7f, clNone, 0},
         {4, "Command", 0x007f00, clNone, 0},
         {5, "Text", clNone, clNone, 0},
     },
     "% The user guide\n"
            "\\documentclass{article}\n"
            "\\begin{document}\n"
            "\\section{Opening files}\n"
            "Press \\emph{Ctrl+O}, then $a^2 + b^2 = c^2$.\n"
            "\\end{document}\n"},
    {TSynComponentLexer::Fortran, "Fortran", "Fortran",
     "Fortran Files (*.f90;*.f95;*.f03;*.f08;*.f;*.for)|*.f90;*.f95;*.f03;*.f08;*.f;*.for",
     {
         {0, "Default", 0x808080, clNone, 0},
         {1, "Comment", 0x007f00, clNone, 0},
         {2, "Number", 0x7f7f00, clNone, 0},
         {3, "Single-quoted string", 0x7f007f, clNone, 0},
         {4, "Double-quoted string", 0x7f007f, clNone, 0},
         {5, "Unclosed string", clNone, 0xe0c0e0, 0},
         {6, "Operator", clNone, clNone, 1},
         {7, "Identifier", clNone, clNone, 0},
         {8, "Keyword", 0x7f0000, clNone, 0},
         {9, "Intrinsic function", 0x4000b0, clNone, 0},
         {10, "Extended function", 0x8040b0, clNone, 0},
         {11, "Pre-processor block", 0x007f7f, clNone, 0},
         {12, "Dotted operator", clNone, clNone, 1},
         {13, "Label", 0xe0c0e0, clNone, 0},
         {14, "Continuation", clNone, 0x80e0f0, 0},
     },
     "! Sums the first numbers\n"
            "program sum\n"
            "  implicit none\n"
            "  integer :: i, total\n"
            "  total = 0\n"
            "  do i = 1, 10\n"
            "    total = total + i\n"
            "  end do\n"
            "  print *, \"total: \", total\n"
            "end program sum\n"},
    {TSynComponentLexer::Verilog, "Verilog", "Verilog",
     "Verilog Files (*.v;*.vh;*.sv;*.svh)|*.v;*.vh;*.sv;*.svh",
     {
         {0, "Default", 0x808080, clNone, 0},
         {1, "Comment", 0x007f00, clNone, 0},
         {2, "Line comment", 0x007f00, clNone, 0},
         {3, "Bang comment", 0x3f7f3f, 0xfff0e0, 0},
         {4, "Number", 0x7f7f00, clNone, 0},
         {5, "Primary keywords and identifiers", 0x7f0000, clNone, 1},
         {6, "String", 0x7f007f, clNone, 0},
         {7, "Secondary keywords and identifiers", 0x7f7f00, clNone, 0},
         {8, "System task", 0x204080, clNone, 0},
         {9, "Preprocessor block", 0x007f7f, clNone, 0},
         {10, "Operator", 0x707000, clNone, 0},
         {11, "Identifier", clNone, clNone, 0},
         {12, "Unclosed string", clNone, 0xe0c0e0, 0},
         {19, "User defined tasks and identifiers", 0xff002a, clNone, 0},
         {20, "Keyword comment", 0xff002a, clNone, 0},
         {21, "Input port declaration", 0x00007f, clNone, 0},
         {22, "Output port declaration", 0x7f0000, clNone, 0},
         {23, "Input/output port declaration", 0xff0000, clNone, 0},
         {24, "Port connection", 0x325000, clNone, 1},
     },
     "// A counter of four bits\n"
            "module counter(input clk, input reset, output reg [3:0] count);\n"
            "  always @(posedge clk) begin\n"
            "    if (reset)\n"
            "      count <= 4'b0000;\n"
            "    else\n"
            "      count <= count + 1;\n"
            "  end\n"
            "endmodule\n"},
    {TSynComponentLexer::VHDL, "VHDL", "VHDL",
     "VHDL Files (*.vhd;*.vhdl)|*.vhd;*.vhdl",
     {
         {0, "Default", 0x800080, clNone, 0},
         {1, "Comment", 0x007f00, clNone, 0},
         {2, "Comment line", 0x3f7f3f, clNone, 0},
         {3, "Number", 0x7f7f00, clNone, 0},
         {4, "String", 0x7f007f, clNone, 0},
         {5, "Operator", clNone, clNone, 0},
         {6, "Identifier", clNone, clNone, 0},
         {7, "Unclosed string", clNone, 0xe0c0e0, 0},
         {8, "Keyword", 0x7f0000, clNone, 0},
         {9, "Standard operator", 0x7f7f00, clNone, 0},
         {10, "Attribute", 0x204080, clNone, 0},
         {11, "Standard function", 0x208080, clNone, 0},
         {12, "Standard package", 0x208020, clNone, 0},
         {13, "Standard type", 0x808020, clNone, 0},
         {14, "User defined", 0x204080, clNone, 0},
         {15, "Comment block", clNone, clNone, 0},
     },
     "-- A two-input and gate\n"
            "library ieee;\n"
            "use ieee.std_logic_1164.all;\n"
            "entity and_gate is\n"
            "  port (a, b : in std_logic; y : out std_logic);\n"
            "end and_gate;\n"
            "architecture rtl of and_gate is\n"
            "begin\n"
            "  y <= a and b after 2 ns;\n"
            "end rtl;\n"},
    {TSynComponentLexer::Tcl, "Tcl", "Tcl",
     "Tcl Files (*.tcl;*.tk)|*.tcl;*.tk",
     {
         {0, "Default", 0x808080, clNone, 0},
         {1, "Comment", 0x007f00, 0xe0fff0, 0},
         {2, "Comment line", 0x007f00, clNone, 0},
         {3, "Number", 0x7f7f00, clNone, 0},
         {4, "Quoted keyword", 0x7f007f, 0xf0f0ff, 1},
         {5, "Quoted string", 0x7f007f, 0xf0f0ff, 0},
         {6, "Operator", clNone, clNone, 1},
         {7, "Identifier", 0x7f0000, clNone, 0},
         {8, "Substitution", 0x007f7f, 0xf0ffef, 0},
         {9, "Brace substitution", 0x007f7f, clNone, 0},
         {10, "Modifier", 0x7f007f, clNone, 0},
         {11, "Expand keyword", 0x7f0000, 0x80ffff, 1},
         {12, "TCL keyword", 0x7f0000, clNone, 1},
         {13, "Tk keyword", 0x7f0000, 0xf0ffe0, 1},
         {14, "iTCL keyword", 0x7f0000, 0xf0f0ff, 1},
         {15, "Tk command", 0x7f0000, 0xd0d0ff, 1},
         {16, "User defined 1", 0x7f0000, clNone, 0},
         {17, "User defined 2", 0x7f0000, clNone, 0},
         {18, "User defined 3", 0x7f0000, clNone, 0},
         {19, "User defined 4", 0x7f0000, clNone, 0},
         {20, "Comment box", 0x007f00, 0xf0fff0, 0},
         {21, "Comment block", clNone, 0xf0fff0, 0},
     },
     "# Prints the files of a folder\n"
            "proc list {folder} {\n"
            "    foreach name [glob -directory $folder *] {\n"
            "        puts \"file: $name\"\n"
            "    }\n"
            "}\n"
            "set count 3\n"
            "list .\n"},
    {TSynComponentLexer::D, "D", "D",
     "D Files (*.d;*.di)|*.d;*.di",
     {
         {0, "Default", 0x808080, clNone, 0},
         {1, "Block comment", 0x007f00, clNone, 0},
         {2, "Line comment", 0x007f00, clNone, 0},
         {3, "DDoc style block comment", 0x3f703f, clNone, 0},
         {4, "Nesting comment", 0xa0c0a0, clNone, 0},
         {5, "Number", 0x7f7f00, clNone, 0},
         {6, "Keyword", 0x7f0000, clNone, 1},
         {7, "Secondary keyword", 0x7f0000, clNone, 1},
         {8, "Documentation keyword", 0x7f0000, clNone, 1},
         {9, "Type definition", 0x7f0000, clNone, 1},
         {10, "String", 0x7f007f, clNone, 0},
         {11, "Unclosed string", clNone, 0xe0c0e0, 0},
         {12, "Character", 0x7f007f, clNone, 0},
         {13, "Operator", clNone, clNone, 1},
         {14, "Identifier", clNone, clNone, 0},
         {15, "DDoc style line comment", 0x3f703f, clNone, 0},
         {16, "DDoc keyword", 0xa06030, clNone, 0},
         {17, "DDoc keyword error", 0x204080, clNone, 0},
         {18, "Backquoted string", clNone, clNone, 0},
         {19, "Raw string", clNone, clNone, 0},
         {20, "User defined 1", clNone, clNone, 0},
         {21, "User defined 2", clNone, clNone, 0},
         {22, "User defined 3", clNone, clNone, 0},
     },
     "/// Prints a greeting\n"
            "module hello;\n"
            "import std.stdio;\n"
            "\n"
            "void main(string[] args)\n"
            "{\n"
            "    int count = 0x10;\n"
            "    writeln(\"Hello, \", args.length, \" arguments\"); // done\n"
            "}\n"},
    {TSynComponentLexer::Rust, "Rust", "Rust",
     "Rust Files (*.rs)|*.rs",
     {
         {0, "Default", 0x808080, clNone, 0},
         {1, "Block comment", 0x007f00, clNone, 0},
         {2, "Line comment", 0x007f00, clNone, 0},
         {3, "Block documentation comment", 0x3f703f, clNone, 0},
         {4, "Line documentation comment", 0x3f703f, clNone, 0},
         {5, "Number", 0x7f7f00, clNone, 0},
         {6, "Keyword", 0x7f0000, clNone, 1},
         {7, "Built-in type", 0x7f7f00, clNone, 1},
         {13, "String", 0x7f007f, clNone, 0},
         {14, "Raw string", 0x7f007f, clNone, 0},
         {15, "Character", 0x7f007f, clNone, 0},
         {16, "Operator", clNone, clNone, 1},
         {17, "Identifier", clNone, clNone, 0},
         {18, "Lifetime", 0x7f4000, clNone, 2},
         {19, "Macro", 0x007f7f, clNone, 0},
         {20, "Lexical error", 0x00ffff, 0x0000ff, 0},
         {21, "Byte string", 0x7f007f, clNone, 0},
         {22, "Raw byte string", 0x7f007f, clNone, 0},
         {23, "Byte character", 0x7f007f, clNone, 0},
     },
     "//! Sums the lengths of the arguments\n"
            "use std::env;\n"
            "\n"
            "/// The total length\n"
            "fn total<'a>(words: &[&'a str]) -> usize {\n"
            "    words.iter().map(|w| w.len()).sum()\n"
            "}\n"
            "\n"
            "fn main() {\n"
            "    let args: Vec<String> = env::args().collect();\n"
            "    let c = 'x';\n"
            "    println!(\"{} {}\", args.len(), c); /* done */\n"
            "    let bytes = b\"raw\";\n"
            "    let _ = (bytes, 0xFF_u8, 1.5e3);\n"
            "}\n"},
    {TSynComponentLexer::Go, "Go", "Go",
     "Go Files (*.go)|*.go",
     {
         {0, "Default", 0x808080, clNone, 0},
         {1, "C comment", 0x007f00, clNone, 0},
         {2, "C++ comment", 0x007f00, clNone, 0},
         {3, "JavaDoc style C comment", 0x3f703f, clNone, 0},
         {4, "Number", 0x7f7f00, clNone, 0},
         {5, "Keyword", 0x7f0000, clNone, 1},
         {6, "Double-quoted string", 0x7f007f, clNone, 0},
         {7, "Single-quoted string", 0x7f007f, clNone, 0},
         {9, "Pre-processor block", 0x007f7f, clNone, 0},
         {10, "Operator", clNone, clNone, 1},
         {11, "Identifier", clNone, clNone, 0},
         {12, "Unclosed string", clNone, 0xe0c0e0, 0},
         {15, "JavaDoc style C++ comment", 0x3f703f, clNone, 0},
         {16, "Secondary keywords and identifiers", clNone, clNone, 0},
         {17, "JavaDoc keyword", 0xa06030, clNone, 0},
         {18, "JavaDoc keyword error", 0x204080, clNone, 0},
         {19, "Global classes and typedefs", clNone, clNone, 0},
         {20, "C++ raw string", 0x7f007f, 0xfff3ff, 0},
         {23, "Pre-processor C comment", 0x009965, clNone, 0},
         {24, "JavaDoc style pre-processor comment", 0x3f703f, clNone, 0},
         {25, "User-defined literal", 0x0060c0, clNone, 0},
         {26, "Task marker", 0xff07be, clNone, 0},
         {27, "Escape sequence", clNone, clNone, 0},
     },
     "// Package main prints a greeting.\n"
            "package main\n"
            "\n"
            "import \"fmt\"\n"
            "\n"
            "/* The number of greetings */\n"
            "const count = 3\n"
            "\n"
            "func main() {\n"
            "\tfor i := 0; i < count; i++ {\n"
            "\t\tfmt.Println(\"hello\", i, `raw`, 'x')\n"
            "\t}\n"
            "\tvar names []string = nil\n"
            "\t_ = len(names)\n"
            "}\n"},
    {TSynComponentLexer::TypeScript, "TypeScript", "TypeScript",
     "TypeScript Files (*.ts;*.tsx;*.mts;*.cts)|*.ts;*.tsx;*.mts;*.cts",
     {
         {0, "Default", 0x808080, clNone, 0},
         {1, "C comment", 0x007f00, clNone, 0},
         {2, "C++ comment", 0x007f00, clNone, 0},
         {3, "JavaDoc style C comment", 0x3f703f, clNone, 0},
         {4, "Number", 0x7f7f00, clNone, 0},
         {5, "Keyword", 0x7f0000, clNone, 1},
         {6, "Double-quoted string", 0x7f007f, clNone, 0},
         {7, "Single-quoted string", 0x7f007f, clNone, 0},
         {9, "Pre-processor block", 0x007f7f, clNone, 0},
         {10, "Operator", clNone, clNone, 1},
         {11, "Identifier", clNone, clNone, 0},
         {12, "Unclosed string", clNone, clNone, 0},
         {14, "Regular expression", 0x3f7f3f, 0xfff0e0, 0},
         {15, "JavaDoc style C++ comment", 0x3f703f, clNone, 0},
         {16, "Secondary keywords and identifiers", clNone, clNone, 0},
         {17, "JavaDoc keyword", 0xa06030, clNone, 0},
         {18, "JavaDoc keyword error", 0x204080, clNone, 0},
         {19, "Global classes and typedefs", clNone, clNone, 0},
         {20, "C++ raw string", 0x7f007f, clNone, 0},
         {23, "Pre-processor C comment", 0x009965, clNone, 0},
         {24, "JavaDoc style pre-processor comment", 0x3f703f, clNone, 0},
         {25, "User-defined literal", 0x0060c0, clNone, 0},
         {26, "Task marker", 0xff07be, clNone, 0},
         {27, "Escape sequence", clNone, clNone, 0},
     },
     "// A list of files\n"
            "interface Entry {\n"
            "    path: string;\n"
            "    size?: number;\n"
            "}\n"
            "\n"
            "export class FileList<T extends Entry> {\n"
            "    private readonly items: T[] = [];\n"
            "    add(item: T): void {\n"
            "        this.items.push(item); /* kept */\n"
            "    }\n"
            "    get total(): number {\n"
            "        return this.items.reduce((sum, e) => sum + (e.size ?? 0), 0x10);\n"
            "    }\n"
            "}\n"
            "const pattern = /\\.ts$/;\n"
            "const text = `files: ${pattern}`;\n"},
    };
    // A reference, not a copy: every caller reads the one table, and LanguageOf may be called many
    // times per highlighter without rebuilding anything.
    return languages;
}
// clang-format on

const TLexerLanguage& LanguageOf(TSynComponentLexer lexer)
{
    // Indexes by the enum's numeric value with at(), so row N must serve the lexer whose value is
    // N: the Go row is the 19th, at position 18, and is found only if TSynComponentLexer::Go
    // equals 18. A value of 20 or more, past the 20 rows, throws std::out_of_range instead of
    // reading beyond the vector.
    return Languages().at(static_cast<std::size_t>(lexer));
}

} // namespace

// Takes name and filter from the row of `lexer`, then builds one attribute per listed style
// together with both style maps and the default attribute, so StyleOfAttribute, AttributeOfStyle
// and TokenizeLine are ready as soon as the object exists.
TSynLexerSyn::TSynLexerSyn(TSynComponentLexer lexer)
    : TSynCustomHighlighter(QString::fromLatin1(LanguageOf(lexer).name), QString::fromUtf8(LanguageOf(lexer).filter)),
      FLexer(lexer)
{
    // Attributes in the order of their names, as every highlighter has them
    // (the "Attr" keys count in that order).
    std::vector<const TSynLexerStyle*> sorted;
    // Pointers into the static row, which outlives this loop; the row keeps its own order and only
    // this list of pointers is sorted.
    for (const TSynLexerStyle& style : Styles())
        sorted.push_back(&style);
    // Orders by name alone; each style number travels with its name, so the attribute order
    // generally differs from the style order, as the Makefile example below shows.
    std::sort(sorted.begin(), sorted.end(), [](const TSynLexerStyle* a, const TSynLexerStyle* b) {
        // Case-insensitive Latin-1 comparison: "C comment" sorts before "C++ comment", since the
        // space (0x20) is below '+' (0x2B), and "line comment" would sort before "Number" whatever
        // the case of either.
        return QLatin1String(a->name).compare(QLatin1String(b->name), Qt::CaseInsensitive) < 0;
    });
    // Worked through the Makefile row: the names sort as Comment, Default, Error, Operator,
    // Preprocessor, Target, Variable, carrying styles 1, 0, 9, 4, 2, 5, 3. With attributes
    // numbered 0 to 6 in that order, FStyleOfAttribute becomes [1, 0, 9, 4, 2, 5, 3],
    // FAttributeOfStyle, ten long, becomes [1, 0, 4, 6, 3, 5, -1, -1, -1, 2], and
    // FDefaultAttribute is 1.
    for (const TSynLexerStyle* style : sorted) {
        // AddAttribute gives the attribute the row's name, colours and font style, and returns the
        // index that both maps store.
        const int index = AddAttribute(QString::fromLatin1(style->name), style->foreground, style->background, style->fontStyle);
        // Position k of this vector belongs to the k-th attribute added here, which is the slot
        // StyleOfAttribute reads for index k.
        FStyleOfAttribute.push_back(style->style);
        // Grows the map just far enough to hold this style, filling the new slots with -1 so every
        // style not listed maps to no attribute; in the Makefile row, reaching style 9 grows it
        // from two slots to ten at once.
        if (static_cast<std::size_t>(style->style) >= FAttributeOfStyle.size())
            FAttributeOfStyle.resize(static_cast<std::size_t>(style->style) + 1, -1);
        // A style number listed twice in a row would keep the attribute added later, as this
        // assignment overwrites.
        FAttributeOfStyle[static_cast<std::size_t>(style->style)] = index;
        // Every row in the table lists style 0, named Default, so this is set for each lexer here;
        // TokenizeLine colours whole lines with it.
        if (style->style == 0)
            FDefaultAttribute = index;
    }
}

// A reference into the static table, valid for the whole run; the list is in the table's order,
// not the attributes' name order.
const std::vector<TSynLexerStyle>& TSynLexerSyn::Styles() const
{
    // Looks the row up by FLexer on each call; the object keeps no copy of it.
    return LanguageOf(FLexer).styles;
}

// The language name from the row, which in every row here is the same text as the section name.
QString TSynLexerSyn::GetLanguageName() const
{
    return QString::fromLatin1(LanguageOf(FLexer).language);
}

QString TSynLexerSyn::GetSampleSource() const
{
    return QString::fromUtf8(LanguageOf(FLexer).sample);
}

// Returns a new object that the caller owns.
TSynCustomHighlighter* TSynLexerSyn::Clone() const
{
    // The constructor gives the copy the same attributes and style maps from the shared row, so
    // its attribute indices line up with this one's before Assign copies this instance's state
    // onto it.
    auto* copy = new TSynLexerSyn(FLexer);
    copy->Assign(*this);
    return copy;
}

// Uses at(), so an index outside the attributes throws std::out_of_range; AttributeOfStyle, going
// the other way, answers -1 instead.
int TSynLexerSyn::StyleOfAttribute(int index) const
{
    return FStyleOfAttribute.at(static_cast<std::size_t>(index));
}

int TSynLexerSyn::AttributeOfStyle(int style) const
{
    // Negative styles and styles past the largest listed one return -1 without touching the
    // vector; gaps inside it already hold -1 from the resize. For the Makefile row,
    // AttributeOfStyle(9) is 2, AttributeOfStyle(7) is -1 and AttributeOfStyle(40) is -1.
    if (style < 0 || static_cast<std::size_t>(style) >= FAttributeOfStyle.size())
        return -1;
    return FAttributeOfStyle[static_cast<std::size_t>(style)];
}

// The incoming state is unnamed and unused: each line is coloured the same whatever came before
// it.
TSynRangeState TSynLexerSyn::TokenizeLine(std::string_view line, TSynRangeState, std::vector<TSynToken>& tokens) const
{
    // A non-empty line gets one token from byte 0 over all its bytes, in the default attribute; an
    // empty line adds nothing. Tokens are appended to `tokens`, which is not cleared here, so the
    // caller decides what the vector holds beforehand.
    if (!line.empty())
        tokens.push_back({0, static_cast<std::uint32_t>(line.size()), static_cast<std::uint32_t>(FDefaultAttribute)});
    // Always 0, so every line leaves the same state as any other and no line's state depends on
    // the lines above it.
    return 0;
}

// One highlighter per table row, in the table's order, 20 in all; each is a fresh object with the
// row's default colours, owned by the returned vector.
std::vector<std::unique_ptr<TSynCustomHighlighter>> CreateLexerHighlighters()
{
    std::vector<std::unique_ptr<TSynCustomHighlighter>> highlighters;
    // The constructor finds the row again by language.lexer, so each highlighter gets this same
    // row only while the table keeps the enum's order.
    for (const TLexerLanguage& language : Languages())
        highlighters.push_back(std::make_unique<TSynLexerSyn>(language.lexer));
    return highlighters;
}
