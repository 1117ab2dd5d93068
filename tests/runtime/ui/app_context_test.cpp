// Which runtime context is current while contexts come and go.
#include "runtime/ui/app_context.h"

#include <gtest/gtest.h>

#include <memory>

#include "runtime/ui/dialogs.h"

namespace rt::test {
namespace {

TEST(AppContextCurrent, TheNewestLivingOrLastMadeCurrentContextWhateverOrderTheyGoIn) {
    ScriptedDialogs dialogs;
    ClassRegistry registry;
    AppContext outer(dialogs, registry);
    EXPECT_EQ(&app(), &outer);
    {
        AppContext inner(dialogs, registry);
        EXPECT_EQ(&app(), &inner);
        outer.make_current();
        EXPECT_EQ(&app(), &outer);
    }
    EXPECT_EQ(&app(), &outer);

    // A context replaced while current: the one made first goes first.
    auto started = std::make_unique<AppContext>(dialogs, registry);
    started = std::make_unique<AppContext>(dialogs, registry);
    EXPECT_EQ(&app(), started.get());
    started.reset();
    EXPECT_EQ(&app(), &outer);
}

}  // namespace
}  // namespace rt::test
