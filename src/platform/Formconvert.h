#pragma once

#include <QByteArray>

#include <cstdint>

// Conversion between binary form resources and their text notation.
//
// A binary form file is a resource header (0xFF, the type RCDATA, the root
// class name in upper case, flags 0x1030, the data size) followed by a form
// stream ("TPF0" and one object). The text notation is
//
//   object Name: TClass
//     Property = value
//     object Child: TChildClass [2]
//     end
//   end
//
// with "inherited" or "inline" in place of "object" where the stream says so.
// Both directions work on bytes: strings and names in the text are 8-bit
// (each byte one character); characters above 255 appear as #n escapes and are
// stored as wide strings. The text written by FormResourceToText uses CR LF
// line ends, two blanks of indentation per level, and the shortest notation
// that reads back to the same value, so text -> binary -> text reproduces it.
//
// Every error throws Exception with a message that says where: "Invalid form
// data at byte <offset>: ..." (offset counted from 0 in the input) for binary
// input, "Line <n>: ..." (lines counted from 1) for text.

// Binary: a resource (header and stream); Stream: a bare form stream.
enum class TFormFileFormat : std::uint8_t { Unknown = 0, Binary = 1, Text = 2, Stream = 3 };

// Objects, lists and collections may nest this deep; deeper input is rejected
// rather than risking the stack.
inline constexpr int FormMaxNesting = 1000;

// Gives the text notation of a form file's bytes and records which format the
// file was in. The first byte decides: 0xFF is a binary resource (format
// Binary, converted); 'o', 'O', 'i', 'I', blank, TAB, LF, VT or CR starts text
// (format Text, returned unchanged); anything else is read as a bare form
// stream, which must start with "TPF0" (format Stream). On error format is
// Unknown. Binary input that the text notation cannot express (names that are
// not identifiers, NaN or infinite numbers) is rejected, so that every text
// this returns converts back.
QByteArray FormResourceToText(const QByteArray& input, TFormFileFormat& format);

// Parses the text notation and returns a binary form resource (header and
// stream). Integers take the smallest type that holds them, strings the
// short form up to 255 8-bit characters, the long form beyond and the wide
// form when a character is above 255; numbers without suffix become extended.
QByteArray FormTextToResource(const QByteArray& text);

// The form stream alone ("TPF0" and the object), without the resource header.
QByteArray FormTextToStream(const QByteArray& text);

// The text in the notation `format` names: unchanged for Text, a bare stream
// for Stream, a resource otherwise (Binary, and Unknown: a text saved under a
// form file's name becomes a binary form).
QByteArray FormTextToFormat(const QByteArray& text, TFormFileFormat format);
