// Text between the pack title's DOS code page 437 bytes and the Unicode
// that today's files hold: UTF-8 (JSON, a PNG's iTXt) and Latin-1 (a PNG's
// tEXt).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brixo::interop {

// Code page 437 bytes as UTF-8, each byte the character the DOS font draws
// for it (0x82 is \u00e9, 0xDB is \u2588, 0x01 is \u263a); a zero byte
// stays U+0000.
std::string Cp437ToUtf8(std::string_view bytes);

// UTF-8 text as code page 437 bytes: each character that the code page
// holds becomes its byte, any other character (or a broken sequence) '?'.
// Cp437ToUtf8 followed by this gives the same bytes back.
std::string Utf8ToCp437(std::string_view text);

// UTF-8 text as the Latin-1 a PNG's tEXt holds (printable characters
// U+0020..U+007E and U+00A1..U+00FF, and line feeds), or nothing when a
// character has no such form.
std::optional<std::string> Utf8ToTextLatin1(std::string_view text);

// Latin-1 bytes as UTF-8.
std::string Latin1ToUtf8(std::string_view text);

}  // namespace brixo::interop
