// JSON strings and numbers as the glTF document and the page that embeds it write them.
#pragma once

#include <string>
#include <string_view>

// Where a JSON string is written: in a file of its own, or inside an HTML script element.
enum class JsonPlace { File, Script };

// Appends `text` to `out` as a JSON string: quotes and backslashes escaped, and every byte
// below 0x20 or above 0x7e as \u00XX (stored names may hold any byte and JSON wants UTF-8, so
// each byte is its own code point). In a script "</" is written "<\/" too, so that no text
// ends the element.
void appendJsonString(std::string& out, std::string_view text, JsonPlace place = JsonPlace::File);

// Appends `value` to `out` as the shortest plain decimal that reads back as the same double
// (formatShortest: no exponent, an infinity as the largest double of its sign, NaN as 0, so
// that the text is always a JSON number).
void appendNumber(std::string& out, double value);
