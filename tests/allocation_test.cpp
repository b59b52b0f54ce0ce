// After start-up the program allocates nothing while it turns keys into
// screens: typing, moving, totals, page changes, help and the menu.
#include <gtest/gtest.h>

#include <optional>

#include "support/alloc_counter.h"
#include "support/headless_program.h"

namespace rovat {
namespace {

TEST(KeyToScreen, AFewHundredKeysAfterStartUpAllocateNothing) {
    test::HeadlessProgram h;
    HeadlessPlatform& p = h.platform;
    p.text("FN");  // start-up and open-New: the counting starts after them
    const size_t first_counted = p.script.size();
    for (int page = 1; page <= 3; ++page) {
        for (int field = 0; field < 12; ++field) {
            p.text(field % 2 ? "12.5" : "ab").enter();
            p.text("7").tab();
            p.extended(scan::down).extended(scan::right).key(8, scan::backspace);
        }
        p.extended(scan::f4).extended(scan::f3).extended(scan::f3).extended(scan::f4);
        p.extended(scan::f1).enter();
        p.escape().extended(scan::right).extended(scan::down).extended(scan::down).escape();
        p.text("99999").extended(scan::left).extended(scan::up).extended(scan::unused);
        p.extended(scan::f10);
    }
    p.extended(scan::f9).extended(scan::f9).text("1").enter();
    const size_t last = p.script.size();
    ASSERT_GT(last - first_counted, 200u);

    std::optional<test::AllocationCounter> counter;
    long allocations = -1;
    h.platform.before_key = [&](size_t n) {
        if (n == first_counted) counter.emplace();
        if (n == last) allocations = counter->count();
    };
    h.run();
    ASSERT_TRUE(counter.has_value());
    EXPECT_EQ(h.program.state.current_page, Page::one);  // the whole script was acted on
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace rovat
