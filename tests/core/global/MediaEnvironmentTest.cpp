#include "core/global/MediaEnvironment.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// Sets or clears one environment variable for the life of the object, and
// puts back what was there.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const char* value)
        : mName(name), mWasSet(qEnvironmentVariableIsSet(name)), mSaved(qgetenv(name)) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvironmentValue() {
        if (mWasSet)
            qputenv(mName, mSaved);
        else
            qunsetenv(mName);
    }

private:
    const char* mName;
    bool mWasSet;
    QByteArray mSaved;
};

TEST(MediaEnvironment, NoJackUnlessTheUserChoseOtherwise) {
    const struct {
        const char* variable;
        const char* given; // nullptr: not set
        const char* expected;
    } cases[] = {
        {"GST_PLUGIN_FEATURE_RANK", nullptr, "jackaudiosink:NONE,openalsink:NONE,aiffparse:NONE"},
        {"GST_PLUGIN_FEATURE_RANK", "", "jackaudiosink:NONE,openalsink:NONE,aiffparse:NONE"},
        {"GST_PLUGIN_FEATURE_RANK", "jackaudiosink:PRIMARY+20", "jackaudiosink:PRIMARY+20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + (c.given ? c.given : "(not set)"));
        EnvironmentValue value(c.variable, c.given);
        prepareMediaEnvironment();
        EXPECT_EQ(qgetenv(c.variable), QByteArray(c.expected));
    }
}

} // namespace
