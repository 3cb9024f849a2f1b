// A thread's role (the scan thread, one reader, one recorder) as a capability
// of the thread-safety analysis: the state only that thread touches is
// GUARDED_BY its role, and code that runs in the role claims it first. It
// costs and checks nothing at run time; it lets the compiler see which
// thread's code touches what, so that code reaching into another thread's
// state fails the clang build (-Wthread-safety -Werror).
#pragma once

#include "lib/thread_annotations.h"

namespace linktrail {

class CAPABILITY("role") ThreadRole {
 public:
  // The calling function runs in this role from here to its end.
  void claim() const ASSERT_CAPABILITY(this) {}
};

}  // namespace linktrail
