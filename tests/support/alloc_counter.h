// Counts heap allocations: the test binary replaces the global operator new,
// so any test can assert that a piece of work allocates nothing.
#pragma once

namespace rovat::test {

// Allocations made through operator new since the counter was created.
class AllocationCounter {
public:
    AllocationCounter();
    long count() const;

private:
    long start_;
};

}  // namespace rovat::test
