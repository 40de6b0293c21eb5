#include "word_tokenizer.h"

#include "library_records.h"

#include <sqlite3.h>

#include <new>

using namespace Qt::StringLiterals;

namespace {

bool isUnspacedScript(char32_t c)
{
    return (c >= 0x3040 && c <= 0x30FF)       // hiragana, katakana
        || (c >= 0x31F0 && c <= 0x31FF)       // katakana phonetic extensions
        || (c >= 0x3400 && c <= 0x4DBF)       // CJK extension A
        || (c >= 0x4E00 && c <= 0x9FFF)       // CJK unified ideographs
        || (c >= 0xAC00 && c <= 0xD7AF)       // Hangul syllables
        || (c >= 0xF900 && c <= 0xFAFF)       // CJK compatibility ideographs
        || (c >= 0xFF66 && c <= 0xFF9F)       // half-width katakana
        || (c >= 0x20000 && c <= 0x3FFFF);    // CJK extensions B and later
}

// The code point at text[i] and its length in bytes; the text is valid UTF-8 (it came from a JSON parser
// or a QString), so only lengths are checked.
char32_t decode(const unsigned char *text, int size, int i, int &length)
{
    const unsigned char lead = text[i];
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length > size) {
        length = 1;
        return 0xFFFD;
    }
    char32_t c = lead & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k)
        c = (c << 6) | (text[i + k] & 0x3F);
    return c;
}

struct Tokenizer
{
    fts5_tokenizer inner;
    Fts5Tokenizer *innerInstance = nullptr;
};

using TokenCallback = int (*)(void *, int, const char *, int, int, int);

// Shifts the offsets of the words of one stretch that unicode61 tokenizes to where they lie in the whole.
struct Shifted
{
    void *context;
    TokenCallback token;
    int base;

    static int forward(void *self, int flags, const char *word, int size, int start, int end)
    {
        const auto *shifted = static_cast<Shifted *>(self);
        return shifted->token(shifted->context, flags, word, size, start + shifted->base, end + shifted->base);
    }
};

int createTokenizer(void *api, const char **, int, Fts5Tokenizer **out)
{
    auto *fts5 = static_cast<fts5_api *>(api);
    auto *tokenizer = new (std::nothrow) Tokenizer;
    if (!tokenizer)
        return SQLITE_NOMEM;
    void *innerData = nullptr;
    int rc = fts5->xFindTokenizer(fts5, "unicode61", &innerData, &tokenizer->inner);
    const char *arguments[] = {"remove_diacritics", "2"};
    if (rc == SQLITE_OK)
        rc = tokenizer->inner.xCreate(innerData, arguments, 2, &tokenizer->innerInstance);
    if (rc != SQLITE_OK) {
        delete tokenizer;
        return rc;
    }
    *out = reinterpret_cast<Fts5Tokenizer *>(tokenizer);
    return SQLITE_OK;
}

void deleteTokenizer(Fts5Tokenizer *instance)
{
    auto *tokenizer = reinterpret_cast<Tokenizer *>(instance);
    tokenizer->inner.xDelete(tokenizer->innerInstance);
    delete tokenizer;
}

int tokenize(Fts5Tokenizer *instance, void *context, int flags, const char *text, int size, TokenCallback token)
{
    auto *tokenizer = reinterpret_cast<Tokenizer *>(instance);
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const auto words = [&](int from, int to) {
        if (from >= to)
            return SQLITE_OK;
        Shifted shifted{context, token, from};
        return tokenizer->inner.xTokenize(tokenizer->innerInstance, &shifted, flags, text + from, to - from,
                                          &Shifted::forward);
    };
    int stretch = 0;
    int i = 0;
    while (i < size) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        int length = 1;
        const char32_t c = decode(bytes, size, i, length);
        if (isUnspacedScript(c)) {
            int rc = words(stretch, i);
            if (rc == SQLITE_OK)
                rc = token(context, 0, text + i, length, i, i + length);
            if (rc != SQLITE_OK)
                return rc;
            stretch = i + length;
        }
        i += length;
    }
    return words(stretch, size);
}

} // namespace

void registerWordTokenizer(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    if (!api)
        throw LibraryError(u"This SQLite has no full-text search (FTS5)"_s);
    fts5_tokenizer tokenizer{createTokenizer, deleteTokenizer, tokenize};
    if (api->xCreateTokenizer(api, "quillory", api, &tokenizer, nullptr) != SQLITE_OK)
        throw LibraryError(u"Cannot register the library's word tokenizer: "_s + QString::fromUtf8(sqlite3_errmsg(db)));
}
