/*
 * Checks that hooks registered with Application before the scene loads run once each, in the order
 * they were first added. The hooks append their names to one shared list, which the test clears
 * before registering and compares after two runs.
 */
#include "engine/platform/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lootline {
namespace {

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

void StaticHook() { Calls().push_back("static"); }
void First() { Calls().push_back("first"); }
void Second() { Calls().push_back("second"); }
void Third() { Calls().push_back("third"); }

// Registered before main, as start-up code in other files does.
const bool registeredEarly = (Application::AddBeforeSceneLoad(&StaticHook), true);

TEST(Application, BeforeSceneLoadHooksRunOnceInRegistrationOrder) {
    ASSERT_TRUE(registeredEarly);
    Application& app = Application::Get();
    // The hook registered before main must survive Reset, since "static" still comes first in the
    // list expected below.
    app.Reset();
    Calls().clear();
    Application::AddBeforeSceneLoad(&Second);
    Application::AddBeforeSceneLoad(&First);
    Application::AddBeforeSceneLoad(&Third);
    Application::AddBeforeSceneLoad(&Second);  // a second registration does not run it twice
    EXPECT_FALSE(app.BeforeSceneLoadDone());

    app.RunBeforeSceneLoad();
    app.RunBeforeSceneLoad();
    EXPECT_TRUE(app.BeforeSceneLoadDone());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"static", "second", "first", "third"}));
}

}  // namespace
}  // namespace lootline
