// Makes allocations fail, as a heap short of memory would, to reach the
// paths where the host cannot get memory.
#ifndef TESTS_HOST_FAILING_HEAP_H
#define TESTS_HOST_FAILING_HEAP_H

#include <cstddef>

// While an instance lives, every plain `new` of more than `over` bytes
// throws std::bad_alloc.  Nothing else that allocates (a failed expectation
// included) may run meanwhile.
class AllocationsFail {
public:
    explicit AllocationsFail(std::size_t over = 0);
    ~AllocationsFail();
    AllocationsFail(const AllocationsFail&) = delete;
    AllocationsFail& operator=(const AllocationsFail&) = delete;
};

#endif
