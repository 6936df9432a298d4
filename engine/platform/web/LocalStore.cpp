/*
 * Keeps integers as text in the page's localStorage through two JavaScript helpers, with a map in
 * memory to fall back on. SetInt tries the browser first and fills memory_ only when that fails.
 * Load looks in memory_ first, so a refused write hides the older stored item until a later write
 * succeeds or the key is deleted. HasKey and GetInt both read through Load.
 */
#include "engine/platform/web/LocalStore.h"

#include <emscripten/emscripten.h>

#include <climits>
#include <cstdio>

#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace lootline {

namespace {

// Answers the item's length in bytes (-1: absent, -2: the storage refused); the text goes into
// `out` when it fits.
EM_JS(int, lootline_storage_get, (const char* key, char* out, int capacity), {
    try {
        var v = window.localStorage.getItem(UTF8ToString(key));
        if (v === null) return -1;
        // The length leaves out the terminating zero, so the text fits only when it is strictly
        // less than the capacity.
        var n = lengthBytesUTF8(v);
        if (n < capacity) stringToUTF8(v, out, capacity);
        return n;
    } catch (e) {
        return -2;
    }
});

EM_JS(int, lootline_storage_set, (const char* key, const char* value), {
    try {
        if (value) window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        else window.localStorage.removeItem(UTF8ToString(key));
        return 1;
    } catch (e) {
        return 0;
    }
});

std::string Quoted(const std::string& text) {
    // Invalid UTF-8 is replaced, since dump would otherwise throw, and line breaks come out
    // escaped, so a warning stays on one line.
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

bool ParseStoredInt(const std::string& text, int& value) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    // Rejects an empty text and a lone minus. Ten digits are enough for 2147483647 and cannot
    // overflow the long long below.
    if (i >= text.size() || text.size() - i > 10) return false;
    long long n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        n = n * 10 + (text[i] - '0');
    }
    // Negated before the range check, so that -2147483648 passes although 2147483648 would not.
    if (negative) n = -n;
    if (n < INT_MIN || n > INT_MAX) return false;
    value = static_cast<int>(n);
    return true;
}

LocalStore::Read LocalStore::Load(const std::string& key, int& value) const {
    if (auto it = memory_.find(key); it != memory_.end()) {
        value = it->second;
        return Read::Value;
    }
    char buffer[64];
    const int n = lootline_storage_get(key.c_str(), buffer, sizeof buffer);
    if (n == -1 || n == -2) return Read::Absent;
    const std::string text = n < static_cast<int>(sizeof buffer) ? std::string(buffer, static_cast<size_t>(n)) : std::string("(too long)");
    if (n < static_cast<int>(sizeof buffer) && ParseStoredInt(text, value)) return Read::Value;
    // insert succeeds only the first time, so repeated reads of a bad item warn once, until SetInt
    // stores the key or DeleteKey clears it.
    if (reportedBad_.insert(key).second)
        Warn("Stored value of " + Quoted(key) + " in localStorage is not a whole number in the 32-bit range (" +
             Quoted(text.size() > 40 ? text.substr(0, 40) + "..." : text) + "); using the default");
    return Read::Bad;
}

bool LocalStore::HasKey(const std::string& key) const {
    int value = 0;
    return Load(key, value) == Read::Value;
}

int LocalStore::GetInt(const std::string& key, int fallback) const {
    int value = 0;
    return Load(key, value) == Read::Value ? value : fallback;
}

bool LocalStore::SetInt(const std::string& key, int value) {
    const std::string text = std::to_string(value);
    if (lootline_storage_set(key.c_str(), text.c_str())) {
        memory_.erase(key);
        reportedBad_.erase(key);
        return true;
    }
    memory_[key] = value;
    if (!failureReported_)
        Warn("The browser refuses to keep " + Quoted(key) + " in localStorage; values are kept for this page only");
    failureReported_ = true;
    return false;
}

void LocalStore::DeleteKey(const std::string& key) {
    memory_.erase(key);
    reportedBad_.erase(key);
    lootline_storage_set(key.c_str(), nullptr);
}

void LocalStore::Warn(const std::string& text) const {
    if (log_)
        log_->Warn(text);
    else
        std::fprintf(stderr, "warning: %s\n", text.c_str());
}

}  // namespace lootline
