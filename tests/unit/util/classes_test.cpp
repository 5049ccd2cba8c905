/*
 * Covers the component base classes, the recursive lock helpers and the thread hook that runs a
 * stored method. Lock tests pair a nested use on one thread with an attempt from a second thread.
 * Thread tests hand over a heap-allocated record, wait on a promise for the method to run, and
 * check that an exception ends no more than its own thread.
 */
#include "util/classes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "util/threads.h"

namespace vantrel {
namespace {

TEST(Classes, ReleaseDateAndNestedLocks) {
  TWKQJComponentCritical c;
  EXPECT_EQ(c.GETRELEASEDATE(), "2019-12-18");
  c.SETRELEASEDATE("2000-01-01");
  EXPECT_EQ(c.GETRELEASEDATE(), "2019-12-18");
  // Nested read inside write on one thread, in a worker with a bounded wait.
  auto done = std::async(std::launch::async, [&c] {
    c.STARTINGWRITE();
    c.STARTINGREAD();
    c.FINISHEDREAD();
    c.FINISHEDWRITE();
    return true;
  });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(done.get());
  // Another thread is kept out while one holds the lock.
  c.STARTINGREAD();
  auto other = std::async(std::launch::async, [&c] {
    c.STARTINGWRITE();
    c.FINISHEDWRITE();
  });
  // The timeout is the expected result: a read held here keeps the writer out until FINISHEDREAD.
  EXPECT_EQ(other.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  c.FINISHEDREAD();
  EXPECT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

struct Watched : TWKQJComponent {
  // Refers to the caller's own pointer variable, so the destructor can see whether FREEANDNIL had
  // already cleared it by the time the object was destroyed.
  Watched*& ref;
  bool& sawNil;
  Watched(Watched*& r, bool& s) : ref(r), sawNil(s) {}
  ~Watched() override { sawNil = ref == nullptr; }
};

TEST(Classes, FreeAndNilClearsFirst) {
  bool sawNil = false;
  Watched* w = nullptr;
  w = new Watched(w, sawNil);
  FREEANDNIL(w);
  EXPECT_EQ(w, nullptr);
  EXPECT_TRUE(sawNil);
  FREEANDNIL(w);  // nothing held: nothing happens
}

TEST(Classes, InitializeCriticalSectionIsRecursive) {
  pthread_mutexattr_t attr;
  pthread_mutex_t m;
  ASSERT_EQ(INITIALIZECRITICALSECTION(attr, m), 0);
  EXPECT_EQ(pthread_mutex_lock(&m), 0);
  // A plain mutex would block forever on this second lock by the same thread. Each lock needs its
  // own unlock.
  EXPECT_EQ(pthread_mutex_lock(&m), 0);
  EXPECT_EQ(pthread_mutex_unlock(&m), 0);
  EXPECT_EQ(pthread_mutex_unlock(&m), 0);
  pthread_mutex_destroy(&m);
}

TEST(Threads, HookRunsTheMethodAndFreesTheRecord) {
  std::promise<void*> got;
  // The hook takes ownership and frees the record, so the test neither deletes it nor touches it
  // once the thread has started.
  auto* trick = new TOOTRICK;
  int sender = 0;
  trick->OOFUNC = [&got](void* s) { got.set_value(s); };
  trick->SENDERPARAMETER = &sender;
  std::thread t([trick] { EXPECT_EQ(OOTHREADHOOK(trick), 0); });
  auto f = got.get_future();
  ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(f.get(), &sender);
  t.join();
}

TEST(Threads, RaisingMethodEndsOnlyItsThread) {
  std::promise<void> reached;
  auto f = reached.get_future();
  ASSERT_TRUE(STARTOOTHREAD(
      [&reached](void*) {
        // Signals before throwing, so the wait below ends while the exception may still be on its
        // way.
        reached.set_value();
        throw std::runtime_error("boom");
      },
      nullptr));
  ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The same through a thread we join: the record is freed (checked by ASan)
  // and the exception stays inside.
  auto* trick = new TOOTRICK;
  // An int is no std::exception, so the hook has to catch more than that class.
  trick->OOFUNC = [](void*) { throw 42; };
  std::thread t([trick] { OOTHREADHOOK(trick); });
  t.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  SUCCEED() << "the process is still running";
}

}  // namespace
}  // namespace vantrel
