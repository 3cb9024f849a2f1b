// The named manual-reset event: posted by another process, it stays posted
// until it is reset; copies share it.
#include <gtest/gtest.h>

#include <string>

#include "lib/mutex_sem.h"
#include "platform/fixture.h"
#include "platform/host.h"

namespace linktrail::platform {
namespace {

using EventSemTest = PlatformTest;

TEST_F(EventSemTest, PostedByAnotherProcessStaysPostedUntilReset) {
  const std::string name = semaphore("event");
  EventSem event(name.c_str(), true);
  EXPECT_EQ(event.reset(), SemChange::kDone);
  EXPECT_EQ(event.wait(0), EventWait::kTimedOut);
  EXPECT_EQ(event.wait(50), EventWait::kTimedOut);

  Helper poster({"post", name});
  ASSERT_TRUE(poster.started());
  EXPECT_EQ(poster.wait(), 0);
  EXPECT_EQ(event.wait(10000), EventWait::kPosted);
  EXPECT_EQ(event.wait(0), EventWait::kPosted);  // manual reset: still posted

  EXPECT_EQ(event.reset(), SemChange::kDone);
  EXPECT_EQ(event.wait(0), EventWait::kTimedOut);
  EXPECT_EQ(event.reset(), SemChange::kDone);  // resetting a reset event is no failure
}

TEST_F(EventSemTest, CopiesShareOneEvent) {
  const std::string name = semaphore("event");
  EventSem event(name.c_str(), true);
  EXPECT_EQ(event.reset(), SemChange::kDone);
  {
    EventSem copy(event);
    EXPECT_EQ(copy.post(), SemChange::kDone);
    EXPECT_EQ(copy.post(), SemChange::kDone);  // posting a posted event is no failure
  }
  EXPECT_EQ(event.wait(0), EventWait::kPosted);
  EventSem other(semaphore("other").c_str(), true);
  other = event;
  EXPECT_EQ(other.reset(), SemChange::kDone);
  EXPECT_EQ(event.wait(0), EventWait::kTimedOut);
}

TEST_F(EventSemTest, EventThatCannotBeHadAnswersWithoutTheSystem) {
  EventSem event(semaphore(std::string(300, 'N')).c_str(), true);
  EXPECT_NE(event.error(), 0);
  EXPECT_EQ(event.post(), SemChange::kFailed);
  EXPECT_EQ(event.reset(), SemChange::kFailed);
  EXPECT_EQ(event.wait(0), EventWait::kFailed);
}

}  // namespace
}  // namespace linktrail::platform
