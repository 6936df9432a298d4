#include "engine/core/Json.h"

#include <cstdio>

namespace lootline {

namespace {

// The deepest nesting of arrays and objects taken. Real files nest about a dozen levels (a
// scene's children two per object level, and objects nest at most 100 deep); the library copies,
// compares and writes values by recursion, so a file nesting hundreds of thousands of levels
// would exhaust the stack wherever one of its values is copied or written into a message.
constexpr int kMaxJsonDepth = 256;

// What a tree builder keeps of a failed parse: the first syntax error, instead of a throw, and
// whether it stopped for nesting too deep.
struct ParseOutcome {
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        failed = true;
        at = position;
        what = ex.what();
        return false;
    }
    bool failed = false, tooDeep = false;
    std::size_t at = 0;
    std::string what;
};

// The library's own tree builder, with the first syntax error kept instead of thrown.
struct KeepingSax : nlohmann::detail::json_sax_dom_parser<Json>, ParseOutcome {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;
    explicit KeepingSax(Json& into) : Base(into, false) {}
    // The parser calls these of this type (it is a template on it), so they stand in for the base's.
    bool start_object(std::size_t n) { return Deeper() && Base::start_object(n); }
    bool start_array(std::size_t n) { return Deeper() && Base::start_array(n); }
    bool end_object() {
        --depth;
        return Base::end_object();
    }
    bool end_array() {
        --depth;
        return Base::end_array();
    }
    bool Deeper() {
        if (++depth <= kMaxJsonDepth) return true;
        tooDeep = true;
        return false;
    }
    using ParseOutcome::parse_error;
    int depth = 0;
};

// A tree builder like the library's (the first syntax error kept, the depth bounded) that hands
// over each element of one list once it is read, instead of keeping it.
class TakingSax : public ParseOutcome {
public:
    TakingSax(Json& root, const std::vector<std::string>& listPath, const std::function<void(size_t, Json&&)>& take)
        : root_(root), listPath_(listPath), take_(take) {}

    bool null() { return Value(Json(nullptr)); }
    bool boolean(bool v) { return Value(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return Value(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return Value(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return Value(Json(v)); }
    bool string(Json::string_t& v) { return Value(Json(std::move(v))); }
    bool binary(Json::binary_t& v) { return Value(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return Open(Json::object(), false); }
    bool start_array(std::size_t) { return Open(Json::array(), IsListPlace()); }
    bool key(Json::string_t& k) {
        Level& l = stack_.back();
        l.key = k;
        l.element = &(*l.value)[k];
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

private:
    struct Level {
        Json* value;
        bool isList;            // the list whose elements are handed over
        std::string key;        // an object's key being read
        Json* element = nullptr;  // an object's value for that key
        size_t taken = 0;
    };

    // Whether an array starting now is at the list's place: every level an object, their keys the path.
    bool IsListPlace() const {
        if (listPath_.empty() || stack_.size() != listPath_.size()) return false;
        for (size_t i = 0; i < stack_.size(); ++i)
            if (!stack_[i].value->is_object() || stack_[i].key != listPath_[i]) return false;
        return true;
    }
    // Where a value read now goes.
    Json* Place() {
        if (stack_.empty()) return &root_;
        Level& l = stack_.back();
        if (l.value->is_object()) return l.element;
        l.value->push_back(Json());
        return &l.value->back();
    }
    bool Value(Json&& v) {
        *Place() = std::move(v);
        HandOver();
        return true;
    }
    bool Open(Json&& v, bool isList) {
        if (stack_.size() >= static_cast<size_t>(kMaxJsonDepth)) {
            tooDeep = true;
            return false;
        }
        Json* place = Place();
        *place = std::move(v);
        stack_.push_back(Level{place, isList, {}, nullptr, 0});
        return true;
    }
    bool Close() {
        stack_.pop_back();
        HandOver();
        return true;
    }
    // A value just finished in the list goes to `take`, out of the tree.
    void HandOver() {
        if (stack_.empty() || !stack_.back().isList) return;
        Level& l = stack_.back();
        Json::array_t& list = l.value->get_ref<Json::array_t&>();
        Json element = std::move(list.back());
        list.pop_back();
        take_(l.taken++, std::move(element));
    }

    Json& root_;
    const std::vector<std::string>& listPath_;
    const std::function<void(size_t, Json&&)>& take_;
    std::vector<Level> stack_;
};

// The Problem of a failed parse.
Problem SyntaxProblem(const std::string& text, const std::string& name, bool tooDeep, std::size_t at, const std::string& what) {
    if (tooDeep) return Problem{name, "", "JSON that nests at most " + std::to_string(kMaxJsonDepth) + " levels deep"};
    // The library says "... parse error at line L, column C: what; last read: '...'"; without
    // that, the line and column are counted from the byte where reading stopped.
    int line = 0, column = 0;
    std::string detail = what;
    const size_t lineAt = detail.find("at line ");
    if (lineAt == std::string::npos || std::sscanf(detail.c_str() + lineAt, "at line %d, column %d", &line, &column) != 2) {
        line = 1;
        column = 1;
        for (size_t i = 0; i + 1 < at && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
    }
    if (const size_t colon = detail.find(": ", lineAt == std::string::npos ? 0 : lineAt); colon != std::string::npos)
        detail = detail.substr(colon + 2);
    return Problem{name, "line " + std::to_string(line) + ", column " + std::to_string(column),
                   "valid JSON" + (detail.empty() ? std::string() : " (" + detail + ")")};
}

}  // namespace

Result<Json> ParseJson(const std::string& text, const std::string& name) {
    Json root;
    KeepingSax sax(root);
    const bool ok = Json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, true, false);
    if (ok && !sax.failed && !root.is_discarded()) return root;
    return SyntaxProblem(text, name, sax.tooDeep, sax.at, sax.what);
}

Result<Json> ParseJsonTakingList(const std::string& text, const std::string& name, const std::vector<std::string>& listPath,
                                 const std::function<void(size_t index, Json&& element)>& take) {
    Json root;
    TakingSax sax(root, listPath, take);
    const bool ok = Json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, true, false);
    if (ok && !sax.failed) return root;
    return SyntaxProblem(text, name, sax.tooDeep, sax.at, sax.what);
}

}  // namespace lootline
