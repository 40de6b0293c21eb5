#pragma once

struct sqlite3;

// Registers the "quillory" tokenizer on a connection: Unicode words as the built-in unicode61 finds them
// (case and diacritics folded), except that each character of a script written without spaces (Chinese,
// Japanese kana, Korean syllables) is a word of its own. A quoted query of such characters is then a phrase
// of consecutive characters, so a word is found anywhere inside a message, whatever its length.
// Throws LibraryError when the connection has no FTS5.
void registerWordTokenizer(sqlite3 *db);
