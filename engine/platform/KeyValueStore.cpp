/*
 * Keeps whole numbers under string keys, in memory alone or backed by a JSON file. The file store
 * loads once when constructed and rewrites the whole file after each change. Entries the parser
 * cannot use are kept as JSON text and written back until their key is set or deleted. When
 * loading finds a file that cannot or must not be replaced, readOnly_ makes Save fail from then
 * on, while values still change in memory.
 */
#include "engine/platform/KeyValueStore.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/core/File.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace lootline {

int MemoryStore::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

bool MemoryStore::SetInt(const std::string& key, int value) {
    values_[key] = value;
    return true;
}

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

// "store.json" gives ".", "/store.json" gives "/" and "/a/b.json" gives "/a".
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string Quoted(const std::string& key) {
    // Replacing bad bytes keeps dump from throwing on a key that is not valid UTF-8, so a warning
    // can show it.
    return Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Dropping and replacing bad bytes give the same text only when there are none.
bool IsValidUtf8(const std::string& text) {
    const Json value(text);
    return value.dump(-1, ' ', false, Json::error_handler_t::ignore) ==
           value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// Fails as a whole only when the text does not parse or its top level is not an object. A single
// bad value goes to `unusable` and the remaining keys still count.
Result<StoreContents> ParseStore(const std::string& text) {
    Result<Json> parsed = ParseJson(text, "");
    if (!parsed) return parsed.Error();
    const Json& doc = *parsed;
    if (!doc.is_object()) return Problem{"", "/", "a JSON object"};
    StoreContents contents;
    const std::string range = "a whole number in the 32-bit range";
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const Json& v = it.value();
        std::optional<int> value;
        // Unsigned first: nlohmann counts unsigned numbers as integers too.
        if (v.is_number_unsigned()) {
            // Compared as unsigned, before narrowing: 2147483648 is one above INT_MAX and yields
            // no value instead of wrapping to a negative one.
            if (v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX)) value = static_cast<int>(v.get<std::uint64_t>());
        } else if (v.is_number_integer()) {
            const std::int64_t n = v.get<std::int64_t>();
            if (n >= INT_MIN && n <= INT_MAX) value = static_cast<int>(n);
        } else if (v.is_number_float()) {
            const double d = v.get<double>();
            // 3.0 is taken as 3 and 3.5 is refused. The range test must come before the cast,
            // because converting a double outside int's range is undefined.
            if (std::isfinite(d) && std::floor(d) == d && d >= INT_MIN && d <= INT_MAX) value = static_cast<int>(d);
        }
        if (value) {
            contents.values[it.key()] = *value;
            continue;
        }
        // Appended, not "/" + ...: inserting in front makes g++ 12 report a memcpy overlap inside
        // std::string that cannot happen (-Wrestrict, at -O2).
        std::string at = "/";
        at += Quoted(it.key());
        contents.unusable.push_back({it.key(), v.dump(-1, ' ', false, Json::error_handler_t::replace), Problem{"", at, range}});
    }
    return contents;
}

namespace {

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Eight digits, a hyphen and six digits make 15 characters, which fit with the terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

FileStore::FileStore(std::string path, Log* log) : path_(std::move(path)), log_(log) {
    RemoveStaleTemporaries(path_);
    Load();
}

bool FileStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

int FileStore::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

bool FileStore::SetInt(const std::string& key, int value) {
    // Save replaces bad bytes as it writes, so such a key would come back under a different name.
    if (!IsValidUtf8(key)) {
        Warn("Store key " + Quoted(key) + " refused: keys must be valid UTF-8");
        return false;
    }
    // The value counts for this run even if saving fails: false then means not on disk, and GetInt
    // still returns it.
    values_[key] = value;
    unusable_.erase(key);
    return Save();
}

void FileStore::DeleteKey(const std::string& key) {
    const bool had = values_.erase(key) != 0;
    // The erase stands left of || so that it runs even when the key was among the usable values.
    // The file is rewritten only if something was removed.
    if (unusable_.erase(key) != 0 || had) Save();
}

std::string FileStore::DefaultPath() {
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over, as if it were unset.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        std::string home;
        if (const char* env = std::getenv("HOME"); env && env[0] != '\0') {
            home = env;
        } else {
            // The found entry's strings live in this buffer, so the folder is copied into `home`
            // before the buffer goes.
            std::vector<char> buffer(16384);
            passwd entry{};
            passwd* found = nullptr;
            if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
                found->pw_dir)
                home = found->pw_dir;
        }
        // No home at all: the working folder is the least surprising place.
        if (home.empty()) return "lootline/store.json";
        base = home + (home.back() == '/' ? "" : "/") + ".local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // Trailing slashes are gone by now, so "/data//" gives "/data/lootline/store.json"; a base of
    // "/" already brings its own slash.
    return base + (base == "/" ? "" : "/") + "lootline/store.json";
}

void FileStore::Load() {
    struct stat info {};
    // stat follows links, so a link whose target does not exist yet counts as nothing saved.
    if (stat(path_.c_str(), &info) != 0) {
        // Nothing saved yet (or the folder is missing: Save creates it or reports it).
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) return;
        readOnly_ = true;
        Warn("Store file " + path_ + " cannot be read (" + ErrnoText(err) +
             "); starting with an empty store that is not saved");
        return;
    }
    // Opening a pipe could block, and a folder or device is nothing a save should replace.
    if (!S_ISREG(info.st_mode)) {
        readOnly_ = true;
        Warn("Store path " + path_ +
             " is not a regular file; starting with an empty store that is not saved");
        return;
    }

    // Made read-only on purpose: read, but never replaced.
    const bool readOnly = IsReadOnlyFile(path_);
    // `problem` stays empty while the file is usable; the branches below turn on it together with
    // readOnly.
    std::string text, problem;
    if (!ReadFileBytes(path_, text)) {
        const int err = errno;
        problem = "cannot be read (" + ErrnoText(err) + ")";
    } else {
        Result<StoreContents> parsed = ParseStore(text);
        if (parsed) {
            values_ = std::move(parsed->values);
            for (const UnusableStoreValue& u : parsed->unusable) {
                unusable_[u.key] = u.json;
                // Like a setting out of its range: one warning, and the file keeps the value.
                const std::string shown = u.json.size() > 40 ? u.json.substr(0, 37) + "..." : u.json;
                Warn("Store file " + path_ + ": " + Quoted(u.key) + " is " + shown + ", not " + u.problem.expected +
                     ": it is left out and the other keys are used (the file keeps it until the game writes that key)");
            }
        } else {
            problem = "is not usable (" + parsed.Error().Message() + ")";
        }
    }
    if (problem.empty() && readOnly) {
        readOnly_ = true;
        Warn("Store file " + path_ + " is read-only; its values are used, but this run's progress is kept in memory and not saved");
    }
    if (problem.empty()) return;

    values_.clear();
    unusable_.clear();
    if (readOnly) {
        readOnly_ = true;
        Warn("Store file " + path_ + " " + problem + " and is read-only; it is left untouched and this run's values are not saved");
        return;
    }
    // Moving the bad file away keeps its content from being overwritten by the next save. Should
    // the move fail, readOnly_ protects it instead.
    const std::string aside = MoveAside();
    if (aside.empty()) {
        const int err = errno;
        readOnly_ = true;
        Warn("Store file " + path_ + " " + problem + " and could not be moved aside (" +
             ErrnoText(err) + "); it is left untouched and this run's values are not saved");
    } else {
        Warn("Store file " + path_ + " " + problem + "; moved it to " + aside +
             " and starting with an empty store");
    }
}

std::string FileStore::MoveAside() {
    // A link's target is the file that is bad; the link stays for the next save to write through.
    const std::string file = LinkTarget(path_);
    if (file.empty()) return "";
    const std::string base = file + ".corrupt-" + TimeStamp();
    for (int n = 1; n < 1000; ++n) {
        // The first try has no number; later ones end in -2, -3 and so on up to -999.
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        // link() never replaces an existing file, so an earlier copy cannot be lost.
        if (link(file.c_str(), name.c_str()) == 0) {
            // Between link and unlink the file has both names, so an interruption here loses no
            // data.
            unlink(file.c_str());
            return name;
        }
        if (errno == EEXIST) continue;
        // File systems without hard links: check, then rename.
        struct stat info {};
        // rename would silently replace an existing file, so a taken name is skipped first. lstat
        // also notices a link that points nowhere.
        if (lstat(name.c_str(), &info) == 0) continue;
        if (rename(file.c_str(), name.c_str()) == 0) return name;
        return "";
    }
    // Set by hand because the caller reports errno as the reason.
    errno = EEXIST;
    return "";
}

bool FileStore::Save() {
    if (readOnly_) return false;
    auto fail = [this](const std::string& why) {
        // A lasting failure is reported once, not at each change; a successful save arms the
        // warning again.
        if (!saveFailureReported_)
            Warn("Could not save the store to " + path_ + ": " + why +
                 "; this run's values are kept in memory and not saved");
        saveFailureReported_ = true;
        return false;
    };

    const std::string folder = FolderOf(path_);
    std::error_code ec;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail("cannot create the folder " + folder + " (" + ec.message() + ")");

    Json doc = Json::object();
    // Written back as the JSON it was, not as a string. Usable values follow, so they would win if
    // a key were in both.
    for (const auto& [key, text] : unusable_) doc[key] = Json::parse(text, nullptr, false);
    for (const auto& [key, value] : values_) doc[key] = value;
    const std::string text = doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

    // The player's progress is theirs alone: a new store is made private.
    if (Result<void> saved = ReplaceFileAtomically(path_, text, "the store", 0600); !saved)
        return fail("it needs " + saved.Error().expected);
    saveFailureReported_ = false;
    return true;
}

void FileStore::Warn(const std::string& text) {
    if (log_)
        log_->Warn(text);
    else
        std::fprintf(stderr, "warning: %s\n", text.c_str());
}

}  // namespace lootline
