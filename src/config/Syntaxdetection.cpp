/*
 * Guesses a file's language from its text. Up to 4096 bytes are read from each end of the file.
 * The first lines are searched for an Emacs "-*-" line, a "#!" interpreter and Vim mode lines, and
 * then the last lines for Vim mode lines. The name found is lowered, mapped through an alias table
 * to a highlighter's component name, and matched against the given highlighters, first by Name and
 * then by language name. The helpers work on string_view slices of the bytes read, so a line is
 * only copied when it becomes a QString.
 */
#include "Syntaxdetection.h"

#include "Syntaxsettings.h"
#include "editor/highlighters/Synhighlighter.h"
#include "platform/Filedescriptor.h"

#include <QHash>

#include <unistd.h>

#include <algorithm>
#include <array>

namespace {

// Bytes read at each end of a file: mode lines sit in the first two or the
// last five lines.
constexpr std::size_t EdgeBytes = 4096;
// Vim looks for mode lines in this many lines at each end.
constexpr int VimModeLines = 5;

std::string_view Trimmed(std::string_view text)
{
    // '\n' is not a blank here because lines are already split at it; '\r' is trimmed so that CRLF
    // lines end cleanly.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

QString Lower(std::string_view text)
{
    // The bytes are decoded as UTF-8 and then lowered, for case-blind matching against the alias
    // table.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower();
}

std::vector<std::string_view> FirstLines(std::string_view text, int count)
{
    std::vector<std::string_view> lines;
    // Stops after count lines or at the text's end, so a final newline adds no empty line:
    // "a\nb\n" gives {"a", "b"}. Blank lines in between count as empty lines.
    while (static_cast<int>(lines.size()) < count && !text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> LastLines(std::string_view text, int count)
{
    // Lines come back last first: "a\nb\nc\n" with count 2 gives {"c", "b"}. When the text was cut
    // from inside a file, the earliest line taken may be a fragment.
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    std::vector<std::string_view> lines;
    while (static_cast<int>(lines.size()) < count && !text.empty()) {
        const std::size_t start = text.rfind('\n');
        if (start == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(start + 1));
        text = text.substr(0, start);
    }
    return lines;
}

// "-*- C++ -*-" or "-*- mode: python; coding: utf-8 -*-".
QString EmacsMode(std::string_view line)
{
    const std::size_t open = line.find("-*-");
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = line.find("-*-", open + 3);
    if (close == std::string_view::npos)
        return {};
    const std::string_view inside = line.substr(open + 3, close - open - 3);
    // Without a colon, the whole text between the markers is the mode: "-*- C++ -*-" gives "c++".
    if (inside.find(':') == std::string_view::npos)
        return Lower(Trimmed(inside));
    std::string_view rest = inside;
    // Otherwise the ';'-separated pairs are searched for a "mode" key, in any case and with blanks
    // around it. A line whose pairs include no mode gives nothing.
    while (!rest.empty()) {
        const std::size_t semicolon = rest.find(';');
        const std::string_view pair = rest.substr(0, semicolon);
        const std::size_t colon = pair.find(':');
        if (colon != std::string_view::npos && Lower(Trimmed(pair.substr(0, colon))) == QLatin1String("mode"))
            return Lower(Trimmed(pair.substr(colon + 1)));
        if (semicolon == std::string_view::npos)
            break;
        rest.remove_prefix(semicolon + 1);
    }
    return {};
}

// The interpreter's name with a version after it dropped: "python3.11" ->
// "python", "tclsh8.6" -> "tclsh".
QString WithoutVersion(std::string_view name)
{
    std::size_t end = name.size();
    while (end > 0 && ((name[end - 1] >= '0' && name[end - 1] <= '9') || name[end - 1] == '.'))
        --end;
    // A name made only of digits and dots would shrink to nothing, so it is kept whole.
    return Lower(name.substr(0, end > 0 ? end : name.size()));
}

// "#!/bin/sh", "#! /usr/bin/env python3", "#!/usr/bin/env -S ruby -w".
QString ShebangInterpreter(std::string_view line)
{
    if (!line.starts_with("#!"))
        return {};
    std::vector<std::string_view> words;
    std::string_view rest = line.substr(2);
    for (;;) {
        // The rest of the line is split into blank-separated words, so "#! /usr/bin/env python3"
        // gives "/usr/bin/env" and "python3".
        rest = Trimmed(rest);
        if (rest.empty())
            break;
        const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
        words.push_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    if (words.empty())
        return {};
    // rfind gives npos when there is no '/', and npos + 1 wraps to 0, so the whole word is taken
    // as the name.
    const auto baseName = [](std::string_view path) { return path.substr(path.rfind('/') + 1); };
    std::string_view program = baseName(words.front());
    if (program == "env") {
        // env's own options (-S, -i, -u NAME ...) and VAR=value assignments
        // come before the program.
        program = {};
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string_view word = words[i];
            // These options take a separate argument, which is skipped along with them.
            if (word == "-u" || word == "--unset" || word == "-C" || word == "--chdir") {
                ++i;
                continue;
            }
            if (word.starts_with('-') || word.find('=') != std::string_view::npos)
                continue;
            program = baseName(word);
            break;
        }
    }
    // "python3" becomes "python". An env line with no program left after its options gives
    // nothing.
    return program.empty() ? QString() : WithoutVersion(program);
}

// "vim: set ft=ruby:", "vi: filetype=sh", "ex: syntax=perl", preceded by a
// blank or at the line's start.
QString VimFileType(std::string_view line)
{
    static constexpr std::array<std::string_view, 4> Markers = {"vim:", "Vim:", "vi:", "ex:"};
    for (const std::string_view marker : Markers) {
        for (std::size_t at = line.find(marker); at != std::string_view::npos; at = line.find(marker, at + 1)) {
            // The marker must start the line or follow a blank, so "xvim:" does not count.
            if (at > 0 && line[at - 1] != ' ' && line[at - 1] != '\t')
                continue;
            std::string_view options = Trimmed(line.substr(at + marker.size()));
            // "set " or "se " begins the set form, and its first word is skipped.
            const bool setForm = options.starts_with("set ") || options.starts_with("se ");
            if (setForm)
                options = options.substr(options.find(' ') + 1);
            // The set form ends at the next ':'; the other separates options by ':' too.
            const std::string_view separators = " \t:";
            // For "# vim: set ft=ruby:" the options here are "ft=ruby:", whose first option gives
            // "ruby".
            while (!options.empty()) {
                const std::size_t end = std::min(options.find_first_of(separators), options.size());
                const std::string_view option = options.substr(0, end);
                const std::size_t equals = option.find('=');
                if (equals != std::string_view::npos) {
                    const std::string_view key = option.substr(0, equals);
                    // Only these four keys name a language; a value left empty after cutting at
                    // '.' lets the search go on.
                    if (key == "ft" || key == "filetype" || key == "syn" || key == "syntax") {
                        std::string_view value = option.substr(equals + 1);
                        value = value.substr(0, value.find('.')); // "cpp.doxygen"
                        if (!value.empty())
                            return Lower(value);
                    }
                }
                // In the set form, the ':' after an option ends the list, so "vim: set ts=4: ft=c"
                // stops before ft.
                if (setForm && end < options.size() && options[end] == ':')
                    break;
                options.remove_prefix(std::min(end + 1, options.size()));
            }
        }
    }
    return {};
}

// Language names as mode lines, Vim's file types and "#!" lines write them,
// by the component name of their highlighter.
const QHash<QString, QString>& LanguageAliases()
{
    // Built once, at the first call. The keys are lower-case aliases, and the values are the
    // highlighters' component names.
    static const QHash<QString, QString> aliases = [] {
        const std::vector<std::pair<const char*, std::vector<const char*>>> table = {
            {"Cpp", {"c", "c++", "cpp", "cc", "cxx", "objc", "objc++", "objective-c"}},
            {"Pas", {"pascal", "delphi", "opascal"}},
            {"Java", {"java"}},
            {"Perl", {"perl", "cperl"}},
            {"PHP", {"php"}},
            {"Asm", {"asm", "nasm", "masm"}},
            {"Xml", {"xml", "nxml", "xsd", "xslt"}},
            {"CSharp", {"cs", "csharp", "c#"}},
            {"Css", {"css"}},
            {"HTML", {"html", "xhtml", "mhtml"}},
            {"JScript", {"javascript", "js", "node", "nodejs", "gjs", "js2"}},
            {"VBScript", {"vbscript", "vbs"}},
            {"Python", {"python", "py", "pypy"}},
            {"Ruby", {"ruby", "rb", "jruby", "enh-ruby"}},
            {"VB", {"vb", "basic", "visual-basic"}},
            {"Ini", {"ini", "dosini"}},
            {"Bash", {"sh", "bash", "zsh", "ksh", "dash", "ash", "mksh", "shell-script", "shell"}},
            {"Makefile", {"make", "makefile", "gmake", "makefile-gmake", "makefile-bsdmake"}},
            {"CMake", {"cmake"}},
            {"JSON", {"json", "jsonc"}},
            {"YAML", {"yaml", "yml"}},
            {"Markdown", {"markdown", "md", "gfm"}},
            {"Diff", {"diff", "patch"}},
            {"Properties", {"properties", "conf", "cfg", "java-properties", "conf-javaprop"}},
            {"Lua", {"lua", "luajit"}},
            {"Batch", {"bat", "batch", "dosbatch", "cmd"}},
            {"SQL", {"sql", "mysql", "plsql", "pgsql"}},
            {"TeX", {"tex", "latex", "plaintex", "context"}},
            {"Fortran", {"fortran", "f90", "f95"}},
            {"Verilog", {"verilog", "systemverilog"}},
            {"VHDL", {"vhdl"}},
            {"Rust", {"rust", "rustic"}},
            {"Go", {"go", "golang"}},
            {"TypeScript", {"typescript", "ts", "tsx"}},
            {"Tcl", {"tcl", "tclsh", "wish", "expect"}},
            {"D", {"d"}},
        };
        QHash<QString, QString> hash;
        for (const auto& [name, names] : table)
            for (const char* alias : names)
                hash.insert(QString::fromLatin1(alias), QString::fromLatin1(name));
        return hash;
    }();
    return aliases;
}

// A short read of `length` bytes at `offset`; empty on any failure.
std::string ReadAt(int descriptor, off_t offset, std::size_t length)
{
    std::string bytes(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        // pread reads at an offset without moving the descriptor's position, and a call cut short
        // by a signal is retried.
        const ssize_t piece = ::pread(descriptor, bytes.data() + got, length - got, offset + static_cast<off_t>(got));
        if (piece < 0 && errno == EINTR)
            continue;
        // End of file or an error stops the loop, and only the bytes read so far are kept, so a
        // short file gives a short string.
        if (piece <= 0)
            break;
        got += static_cast<std::size_t>(piece);
    }
    bytes.resize(got);
    return bytes;
}

} // namespace

QString LanguageOfContent(std::string_view head, std::string_view tail)
{
    // A UTF-8 byte order mark before the first line is skipped.
    if (head.starts_with("\xEF\xBB\xBF"))
        head.remove_prefix(3);
    const std::vector<std::string_view> first = FirstLines(head, VimModeLines);
    if (first.empty())
        return {};
    // When the first line is "#!", the Emacs line may be the second one, and it is tried before
    // the interpreter: "#!/bin/sh" followed by "# -*- mode: perl -*-" gives "perl".
    const bool shebang = first.front().starts_with("#!");
    const std::string_view emacsLine = shebang ? (first.size() > 1 ? first[1] : std::string_view()) : first.front();
    if (QString mode = EmacsMode(emacsLine); !mode.isEmpty())
        return mode;
    if (shebang) {
        if (QString interpreter = ShebangInterpreter(first.front()); !interpreter.isEmpty())
            return interpreter;
    }
    for (const std::string_view line : first)
        if (QString type = VimFileType(line); !type.isEmpty())
            return type;
    // The tail is searched only after the first five lines gave nothing. For a short file, head
    // and tail are the same bytes.
    for (const std::string_view line : LastLines(tail, VimModeLines))
        if (QString type = VimFileType(line); !type.isEmpty())
            return type;
    return {};
}

TSynCustomHighlighter* HighlighterOfLanguage(const std::vector<TSynCustomHighlighter*>& highlighters,
                                             const QString& language)
{
    if (language.isEmpty())
        return nullptr;
    // A name missing from the table is matched as it stands, while "c++" becomes "Cpp".
    const QString name = LanguageAliases().value(language.toLower(), language);
    // Component names win over language names. Both compare without case, and the first matching
    // highlighter in the list is taken.
    for (TSynCustomHighlighter* highlighter : highlighters)
        if (highlighter->Name().compare(name, Qt::CaseInsensitive) == 0)
            return highlighter;
    for (TSynCustomHighlighter* highlighter : highlighters)
        if (highlighter->GetLanguageName().compare(name, Qt::CaseInsensitive) == 0)
            return highlighter;
    return nullptr;
}

TSynCustomHighlighter* HighlighterOfContent(const std::vector<TSynCustomHighlighter*>& highlighters,
                                            const QString& path)
{
    struct stat info {};
    QString error;
    const TFileDescriptor file(OpenRegularFile(path, info, error));
    if (!file.valid())
        return nullptr;
    const std::string head = ReadAt(file.get(), 0, EdgeBytes);
    // A negative size is taken as 0. A file of at most 4096 bytes uses its head as the tail;
    // otherwise the last 4096 bytes are read.
    const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    const std::string tail = size > EdgeBytes ? ReadAt(file.get(), static_cast<off_t>(size - EdgeBytes), EdgeBytes) : head;
    return HighlighterOfLanguage(highlighters, LanguageOfContent(head, tail));
}

std::vector<TSynCustomHighlighter*> HighlighterCandidatesOfFile(const std::vector<TSynCustomHighlighter*>& highlighters,
                                                                const QString& path)
{
    // The content is read only when the name gives no candidate, and it adds at most one.
    std::vector<TSynCustomHighlighter*> candidates = HighlighterCandidates(highlighters, path);
    if (candidates.empty())
        if (TSynCustomHighlighter* highlighter = HighlighterOfContent(highlighters, path))
            candidates.push_back(highlighter);
    return candidates;
}
