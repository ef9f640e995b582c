// Makes the next non-throwing allocations fail, to reach the paths where the
// plug-in cannot allocate.
#ifndef TESTS_PLUGIN_FAILING_ALLOCATION_H
#define TESTS_PLUGIN_FAILING_ALLOCATION_H

// While an instance lives, every `new (std::nothrow)` returns null.
class NothrowAllocationFails {
public:
    NothrowAllocationFails();
    ~NothrowAllocationFails();
};

#endif
