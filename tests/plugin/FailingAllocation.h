// Makes the next non-throwing allocations fail, to reach the paths where the
// plug-in cannot allocate.  Otherwise every non-throwing allocation of the
// test program comes filled with 0xA5 bytes, the leftovers that reused heap
// memory holds, so that a record the plug-in does not clear before a
// check-out reaches the host dirty (and the stand-in host refuses it).
#ifndef TESTS_PLUGIN_FAILING_ALLOCATION_H
#define TESTS_PLUGIN_FAILING_ALLOCATION_H

// While an instance lives, every `new (std::nothrow)` returns null.
class NothrowAllocationFails {
public:
    NothrowAllocationFails();
    ~NothrowAllocationFails();
};

#endif
