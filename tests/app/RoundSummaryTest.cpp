// The round summary reads the trace as it is written: each GameStart begins a round of its own,
// the outcome comes from the round's end report, and the round has ended for a run that stops
// there only when its end screen shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RoundSummary.h"

using namespace lootline;

namespace {

Json Line(const std::string& event, Json fields = Json::object()) {
    fields["event"] = event;
    return fields;
}

const Json kLevel3 = Line("level", {{"number", 3}});
const Json kStart = Line("GameStart");
Json Jewel(int total) { return Line("jewelCollected", {{"kind", "money"}, {"value", 0}, {"total", total}}); }
Json Arrow(int value) { return Line("arrowValue", {{"value", value}}); }
Json Screen(const char* name) { return Line("MainUI", {{"invoked", name}}); }

TEST(RoundSummaryTest, SumsUpTheLastRoundOfARun) {
    struct Case {
        const char* name;
        std::vector<Json> lines;
        RoundSummary::Outcome outcome;
        bool ended;
        int jewels;
        long long value;
        const char* text;
    };
    const Case cases[] = {
        {"nothing yet", {Screen("AwakeEvent"), Jewel(4)}, RoundSummary::Outcome::NotStarted, false, 0, 0,
         "summary: no round started, 10 frames in 250 ms"},
        {"won, screen shown",
         {kLevel3, kStart, Jewel(1), Line("EndRound"), Jewel(5), Arrow(40), Arrow(150), Screen("FinishEvent")},
         RoundSummary::Outcome::Won, true, 5, 150, "summary: level 3 won, 5 jewels taken, value 150, 10 frames in 250 ms"},
        {"won, still counting", {kLevel3, kStart, Jewel(1), Line("EndRound"), Arrow(40)}, RoundSummary::Outcome::Won, false,
         1, 40, "summary: level 3 won, 1 jewel taken, value 40, 10 frames in 250 ms"},
        // A finish screen after an arrest is not this round's end (nor the reverse).
        {"lost", {kLevel3, kStart, Jewel(1), Line("GameOver"), Screen("FinishEvent")}, RoundSummary::Outcome::Lost, false, 1,
         0, "summary: level 3 lost, 1 jewel taken, value 0, 10 frames in 250 ms"},
        {"lost, screen shown", {kLevel3, kStart, Line("GameOver"), Screen("GameOverEvent")}, RoundSummary::Outcome::Lost,
         true, 0, 0, "summary: level 3 lost, 0 jewels taken, value 0, 10 frames in 250 ms"},
        // Retried: the second round starts from nothing, on the same level.
        {"retried",
         {kLevel3, kStart, Jewel(2), Line("GameOver"), Screen("GameOverEvent"), kStart, Line("handBorders")},
         RoundSummary::Outcome::Playing, false, 0, 0, "summary: level 3 still playing, 0 jewels taken, value 0, 10 frames in 250 ms"},
        // Next level: its number, and the won round's loot is not counted in.
        {"next",
         {kLevel3, kStart, Jewel(5), Line("EndRound"), Arrow(150), Screen("FinishEvent"), Line("level", {{"number", 4}}), kStart,
          Jewel(1)},
         RoundSummary::Outcome::Playing, false, 1, 0, "summary: level 4 still playing, 1 jewel taken, value 0, 10 frames in 250 ms"},
        // A generated level names its way to play and its code; a catalogue level after it neither.
        {"generated",
         {Line("level", {{"number", 4}, {"mode", "endless"}, {"code", "FQ7K2MXD"}}), kStart, Jewel(2), Line("EndRound"), Arrow(60)},
         RoundSummary::Outcome::Won, false, 2, 60,
         "summary: endless level 4 won, 2 jewels taken, value 60, code FQ7K2MXD, 10 frames in 250 ms"},
        {"catalogue after generated",
         {Line("level", {{"number", 1}, {"mode", "code"}, {"code", "FQ7K2MXD"}}), kStart, Line("EndRound"), kLevel3, kStart},
         RoundSummary::Outcome::Playing, false, 0, 0, "summary: level 3 still playing, 0 jewels taken, value 0, 10 frames in 250 ms"},
        // The last level the store can hold: its index 2147483647, one more than a 32-bit number.
        {"the last level", {Line("level", {{"number", 2147483648}}), kStart, Line("EndRound")}, RoundSummary::Outcome::Won,
         false, 0, 0, "summary: level 2147483648 won, 0 jewels taken, value 0, 10 frames in 250 ms"},
    };
    for (const Case& c : cases) {
        RoundSummary s;
        for (const Json& line : c.lines) s.Observe(line);
        EXPECT_EQ(s.GetOutcome(), c.outcome) << c.name;
        EXPECT_EQ(s.Ended(), c.ended) << c.name;
        EXPECT_EQ(s.JewelsTaken(), c.jewels) << c.name;
        EXPECT_EQ(s.Value(), c.value) << c.name;
        EXPECT_EQ(s.Line(10, 0.25), c.text) << c.name;
    }
}

}  // namespace
