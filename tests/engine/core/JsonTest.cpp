// A list read element by element: each element of the list at the path is handed over in order
// and left out of the answer, which keeps everything else; anywhere else a list is kept whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Json.h"

namespace lootline {
namespace {

TEST(JsonTakingList, HandsOverTheListsElementsAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> path;
        std::vector<std::string> taken;  // "index=element"
        const char* kept;                // the answer's text
    };
    const Case cases[] = {
        {"the list's elements, nested ones whole", R"({"a": 1, "in": {"list": [1, {"b": [2, 3]}, "x", []], "c": 4}})",
         {"in", "list"}, {"0=1", "1={\"b\":[2,3]}", "2=\"x\"", "3=[]"}, R"({"a":1,"in":{"c":4,"list":[]}})"},
        {"a list at the root's key", R"({"list": [null, true]})", {"list"}, {"0=null", "1=true"}, R"({"list":[]})"},
        // Given twice, each list counts from 0 again (the reader keeps the last).
        {"a key given twice", R"({"list": [1, 2], "list": [3]})", {"list"}, {"0=1", "1=2", "0=3"}, R"({"list":[]})"},
        {"not a list there", R"({"list": {"0": 1}})", {"list"}, {}, R"({"list":{"0":1}})"},
        {"a list of that name elsewhere", R"({"other": {"list": [1]}, "x": [{"list": [2]}]})", {"list"}, {},
         R"({"other":{"list":[1]},"x":[{"list":[2]}]})"},
        {"the root a list", R"([{"list": [1]}])", {"list"}, {}, R"([{"list":[1]}])"},
        {"no path", R"({"list": [1]})", {}, {}, R"({"list":[1]})"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> taken;
        const Result<Json> r = ParseJsonTakingList(c.text, "t.json", c.path, [&taken](size_t i, Json&& e) {
            taken.push_back(std::to_string(i) + "=" + e.dump());
        });
        ASSERT_TRUE(r) << c.name << ": " << r.Error().Message();
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_EQ(r->dump(), c.kept) << c.name;
        // Without the list's path the answer is the whole text, as ParseJson reads it.
        const Result<Json> whole = ParseJson(c.text, "t.json");
        ASSERT_TRUE(whole);
        if (c.taken.empty()) {
            EXPECT_EQ(*r, *whole) << c.name;
        }
    }

    // Faults read as ParseJson's: the line and column of a syntax error, the depth bound.
    const std::vector<std::string> inList = {"list"};
    const auto nothing = [](size_t, Json&&) {};
    const std::string broken = "{\"list\": [1,\n 2 3]}";
    const Result<Json> bad = ParseJsonTakingList(broken, "t.json", inList, nothing);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.Error().Message(), ParseJson(broken, "t.json").Error().Message());
    EXPECT_EQ(bad.Error().path, "line 2, column 4");
    const std::string deep = "{\"list\": [" + std::string(300, '[') + std::string(300, ']') + "]}";
    const Result<Json> tooDeep = ParseJsonTakingList(deep, "t.json", inList, nothing);
    ASSERT_FALSE(tooDeep);
    EXPECT_EQ(tooDeep.Error().Message(), "t.json: expected JSON that nests at most 256 levels deep");
}

}  // namespace
}  // namespace lootline
