// The radio through rigctld: the real daemon of hamlib with its dummy rig, set by rigctl, and a
// daemon that is gone or silent, which must cost no more than the time limit.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/rig_client.h"
#include "support/rigctld.h"

using namespace tarnik::platform;
using tarnik::testing::have_rigctld;
using tarnik::testing::Rigctld;

namespace {

long now_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

}  // namespace

TEST(RigAddress, HostAndPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        const char* port;
    } cases[] = {
        {"127.0.0.1:4532", true, "127.0.0.1", "4532"},
        {"4532", true, "localhost", "4532"},
        {"[::1]:4532", true, "::1", "4532"},
        {"radio.local:4532", true, "radio.local", "4532"},
        {"host:", false, "", ""},
        {"host:99999", false, "", ""},
        {"host:45a2", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string host, port;
        EXPECT_EQ(parse_rig_address(c.text, host, port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

TEST(RigClient, ReadsTheDummyRigOfARealRigctld) {
    if (!have_rigctld()) GTEST_SKIP() << "hamlib's rigctld is not installed";
    Rigctld daemon;
    ASSERT_TRUE(daemon.started());
    ASSERT_TRUE(daemon.set("7025000", "CW"));
    RigState st = read_rig(daemon.address(), 1000);
    ASSERT_TRUE(st.ok) << st.error;
    EXPECT_EQ(st.hz, 7025000u);
    EXPECT_EQ(st.mode, "CW");
    ASSERT_TRUE(daemon.set("14074000", "PKTUSB"));
    st = read_rig(daemon.address(), 1000);
    ASSERT_TRUE(st.ok) << st.error;
    EXPECT_EQ(st.hz, 14074000u);
    EXPECT_EQ(st.mode, "PKTUSB");

    // Once the daemon is gone the question costs far less than half a second.
    daemon.stop();
    const long start = now_ms();
    st = read_rig(daemon.address(), 300);
    EXPECT_FALSE(st.ok);
    EXPECT_LT(now_ms() - start, 500);
}

TEST(RigClient, ADaemonThatNeverAnswersCostsOnlyTheTimeLimit) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(s, 4), 0);  // takes the connection, never says a word
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    const long start = now_ms();
    const RigState st = read_rig("127.0.0.1:" + std::to_string(ntohs(a.sin_port)), 300);
    const long took = now_ms() - start;
    EXPECT_FALSE(st.ok);
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 1000);
    ::close(s);
}
