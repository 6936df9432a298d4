#include "engine/core/Json.h"

#include <cstdio>

namespace lootline {

namespace {

// The deepest nesting of arrays and objects taken. Real files nest about a dozen levels (a
// scene's children two per object level, and objects nest at most 100 deep); the library copies,
// compares and writes values by recursion, so a file nesting hundreds of thousands of levels
// would exhaust the stack wherever one of its values is copied or written into a message.
constexpr int kMaxJsonDepth = 256;

// The library's own tree builder, with the first syntax error kept instead of thrown.
struct KeepingSax : nlohmann::detail::json_sax_dom_parser<Json> {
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
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        failed = true;
        at = position;
        what = ex.what();
        return false;
    }
    bool failed = false, tooDeep = false;
    int depth = 0;
    std::size_t at = 0;
    std::string what;
};

}  // namespace

Result<Json> ParseJson(const std::string& text, const std::string& name) {
    Json root;
    KeepingSax sax(root);
    const bool ok = Json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, true, false);
    if (ok && !sax.failed && !root.is_discarded()) return root;
    if (sax.tooDeep) return Problem{name, "", "JSON that nests at most " + std::to_string(kMaxJsonDepth) + " levels deep"};
    // The library says "... parse error at line L, column C: what; last read: '...'"; without
    // that, the line and column are counted from the byte where reading stopped.
    int line = 0, column = 0;
    std::string detail = sax.what;
    const size_t lineAt = detail.find("at line ");
    if (lineAt == std::string::npos || std::sscanf(detail.c_str() + lineAt, "at line %d, column %d", &line, &column) != 2) {
        line = 1;
        column = 1;
        for (size_t i = 0; i + 1 < sax.at && i < text.size(); ++i) {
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

}  // namespace lootline
