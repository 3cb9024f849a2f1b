// The attributes of clang's thread-safety analysis (-Wthread-safety): which
// lock or which thread's role guards a member, and what a function must hold.
// The analysis runs in the clang builds (the tsan preset); for gcc and MinGW
// the macros are empty, so the contracts cost nothing there.
#pragma once

#if defined(__clang__)
#define LINKTRAIL_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define LINKTRAIL_THREAD_ATTRIBUTE(x)
#endif

// A class whose objects are capabilities: a mutex, a thread's role.
#define CAPABILITY(x) LINKTRAIL_THREAD_ATTRIBUTE(capability(x))
// A class that holds a capability for its lifetime (a lock guard).
#define SCOPED_CAPABILITY LINKTRAIL_THREAD_ATTRIBUTE(scoped_lockable)
// The member is read and written only with the capability held.
#define GUARDED_BY(x) LINKTRAIL_THREAD_ATTRIBUTE(guarded_by(x))
// The function must be called with the capabilities held.
#define REQUIRES(...) LINKTRAIL_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// The function takes or gives up the capabilities (this object when none).
#define ACQUIRE(...) LINKTRAIL_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) LINKTRAIL_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// The function must not be called with the capabilities held.
#define EXCLUDES(...) LINKTRAIL_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// After the call the capability counts as held for the rest of the caller.
#define ASSERT_CAPABILITY(x) LINKTRAIL_THREAD_ATTRIBUTE(assert_capability(x))
