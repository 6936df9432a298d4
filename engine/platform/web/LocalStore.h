// The key-value store of the web build: the page's localStorage, one item per key holding the
// number as text ("LevelIndex" -> "3"), so the progress survives reloads and a closed browser.
//
// Bad values are handled as the file store handles a bad file: an item that is not a whole
// number in the 32-bit range reads as absent (the caller's default) with one warning on the log;
// the next SetInt replaces it. A browser that refuses the storage (private mode, full, switched
// off) keeps the values in memory for this page, answers false from SetInt and warns once.
#pragma once

#include <map>
#include <set>
#include <string>

#include "engine/platform/KeyValueStore.h"

namespace lootline {

class LocalStore final : public KeyValueStore {
public:
    // Problems go to `log` (may be null: then to stderr). The log must outlive the store.
    explicit LocalStore(Log* log = nullptr) : log_(log) {}
    // Problems go to `log` from now on (null: stderr); a new scene brings its own log.
    void SetLog(Log* log) { log_ = log; }

    bool HasKey(const std::string& key) const override;
    int GetInt(const std::string& key, int fallback = 0) const override;
    bool SetInt(const std::string& key, int value) override;
    void DeleteKey(const std::string& key) override;

private:
    enum class Read { Absent, Value, Bad };
    Read Load(const std::string& key, int& value) const;
    void Warn(const std::string& text) const;

    Log* log_;
    // Values kept here when the browser refuses to store them.
    std::map<std::string, int> memory_;
    mutable std::set<std::string> reportedBad_;
    bool failureReported_ = false;
};

// Whole numbers in the 32-bit range, written as SetInt writes them (an optional minus sign and
// digits, nothing else). False for anything else.
bool ParseStoredInt(const std::string& text, int& value);

}  // namespace lootline
