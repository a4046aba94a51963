/*
 * Raises each termination signal in the test process itself and checks that it arrives as a single
 * request at the read end, which a repeated install returns unchanged.
 */
#include "stub/desktop/posix/termination_signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace kv {

namespace {

TEST(TerminationSignals, EachSignalBecomesOneRequestInsteadOfAnEnd)
{
    const int readEnd = InstallTerminationSignals();
    ASSERT_GE(readEnd, 0);
    EXPECT_FALSE(TakeTerminationRequest(readEnd));
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(TakeTerminationRequest(readEnd)) << signal;
        // Taking a request uses it up.
        EXPECT_FALSE(TakeTerminationRequest(readEnd)) << signal;
    }
    EXPECT_EQ(InstallTerminationSignals(), readEnd);
}

} // namespace

} // namespace kv
