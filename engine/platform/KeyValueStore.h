// The persistent key-value store of integers (the player's progress lives here).
//
// FileStore keeps its values in a JSON object in one file, by default
// $XDG_DATA_HOME/lootline/store.json (~/.local/share/lootline/store.json); the folder is created
// when missing. Every SetInt writes the whole file atomically (ReplaceFileAtomically: a temporary
// file beside it, fsync'ed, then renamed over the old one), so a kill or a full disk at any moment
// leaves the old or the new value, never a broken file. A store that is a symbolic link is written
// through to its target, and the file keeps its mode. A read-only store is read but never saved.
//
// An unreadable or corrupt file (not JSON, not an object) reads as empty; it is kept aside under a
// new name (store.json.corrupt-<date>-<time>, never reused) and reported with one warning. A key
// whose value is not a whole number in the 32-bit range ("1", true, 0.5, 1e30) is left out with
// one warning, the other keys are used, and the file keeps that value until the key is written.
// A store that cannot be written keeps its values in memory, answers false from SetInt and warns
// once.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/Problem.h"

namespace lootline {

class Log;

// A key of a store file whose value is not a whole number in the 32-bit range.
struct UnusableStoreValue {
    std::string key;
    std::string json;  // the value as JSON text, written back as it was by the next save
    Problem problem;   // its JSON path and what was expected there (no file)
};

struct StoreContents {
    std::map<std::string, int> values;
    std::vector<UnusableStoreValue> unusable;  // in the file's key order
};

// The values of a store file's text: a JSON object of whole numbers in the 32-bit range, which may
// be written as floats ("2.0", "1e2"), as hand edits and other tools do; a key with any other
// value is answered in `unusable`. A Problem only for text that is not a JSON object. The Problem
// names no file; FileStore adds its path.
Result<StoreContents> ParseStore(const std::string& text);

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual bool HasKey(const std::string& key) const = 0;
    // `fallback` when the key is absent.
    virtual int GetInt(const std::string& key, int fallback = 0) const = 0;
    // Answers false when the value could not be made durable (it is kept in memory anyway).
    virtual bool SetInt(const std::string& key, int value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
};

class MemoryStore final : public KeyValueStore {
public:
    bool HasKey(const std::string& key) const override { return values_.count(key) != 0; }
    int GetInt(const std::string& key, int fallback = 0) const override;
    bool SetInt(const std::string& key, int value) override;
    void DeleteKey(const std::string& key) override { values_.erase(key); }

private:
    std::map<std::string, int> values_;
};

class FileStore final : public KeyValueStore {
public:
    // Reads `path` at once; problems go to `log` (may be null: then to stderr). The log must
    // outlive the store.
    explicit FileStore(std::string path, Log* log = nullptr);
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    bool HasKey(const std::string& key) const override;
    int GetInt(const std::string& key, int fallback = 0) const override;
    // Keys must be valid UTF-8 (the file is JSON); any other key is refused: false, not stored.
    bool SetInt(const std::string& key, int value) override;
    // Also saved at once; a failure is reported like SetInt's.
    void DeleteKey(const std::string& key) override;

    const std::string& Path() const { return path_; }
    // $XDG_DATA_HOME/lootline/store.json, or ~/.local/share/lootline/store.json. A relative
    // XDG_DATA_HOME is ignored, as the XDG rules ask.
    static std::string DefaultPath();

private:
    void Load();
    // Renames the bad file to a fresh name beside it; answers that name, or "" on failure.
    std::string MoveAside();
    bool Save();
    void Warn(const std::string& text);

    std::string path_;
    Log* log_;
    std::map<std::string, int> values_;
    // Keys left out as unusable, with their JSON text: saved again as they were until written.
    std::map<std::string, std::string> unusable_;
    // A read-only file, or a bad one that could not be moved aside, is never overwritten: the
    // store stays in memory.
    bool readOnly_ = false;
    // One warning per run of failed saves, not one per SetInt.
    bool saveFailureReported_ = false;
};

}  // namespace lootline
