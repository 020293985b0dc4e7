#pragma once

#include <QString>

#include <string_view>
#include <vector>

class TSynCustomHighlighter;

// Choosing a highlighter by a file's content, for files whose name matches
// no highlighter's patterns (README-like names, the extensionless C++
// standard headers, scripts in bin/).
//
// What names a language, the first that gives one:
// - an Emacs mode line on the first line, or on the second when the first
//   is a "#!" line: "-*- C++ -*-", "-*- mode: python; coding: utf-8 -*-";
// - the interpreter of a "#!" line: "#!/bin/sh", "#! /usr/bin/env python3",
//   "#!/usr/bin/env -S ruby -w" (env's options and VAR=value assignments
//   are skipped; a version after the name is dropped, python3.11 -> python);
// - a Vim mode line in the first or the last five lines: "vim: set ft=ruby:",
//   "vi: filetype=sh", "ex: syntax=perl" ("vim:" etc. at the line's start or
//   after a blank).

// The language the text names, in lower case ("c++", "python", "sh"), or an
// empty text. `head` is the start of the file, `tail` its end (they may
// overlap or be the same text).
QString LanguageOfContent(std::string_view head, std::string_view tail);

// The highlighter of a language name as mode lines and "#!" lines write it
// ("c++", "cpp", "python", "sh", "bash", "make", "rust", ...), matched
// through a table of the usual aliases and then against each highlighter's
// component and language name, ignoring case. Null for a language the table
// does not know.
TSynCustomHighlighter* HighlighterOfLanguage(const std::vector<TSynCustomHighlighter*>& highlighters,
                                             const QString& language);

// The highlighter the file's first and last few kilobytes name, or null
// (nothing named, an unknown language, a file that is not a readable
// regular file).
TSynCustomHighlighter* HighlighterOfContent(const std::vector<TSynCustomHighlighter*>& highlighters,
                                            const QString& path);

// What opening the file offers: the highlighters whose patterns match its
// name, in table order; when none does, the one its content names, if any.
std::vector<TSynCustomHighlighter*> HighlighterCandidatesOfFile(const std::vector<TSynCustomHighlighter*>& highlighters,
                                                                const QString& path);
