// UDP destinations as the command line names them, and the socket that may send to a
// subnet's broadcast address.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/datagram.h"

namespace {

TEST(DatagramTarget, HostAndPortOrTheDefaultPort) {
    const struct {
        const char* value;
        bool taken;
        const char* host;
        int port;
        const char* says;
    } cases[] = {
        {"127.0.0.1", true, "127.0.0.1", 12060, ""},
        {"192.168.1.255:2237", true, "192.168.1.255", 2237, ""},
        {"shack-pc:65535", true, "shack-pc", 65535, ""},
        {":12060", false, "", 0, "a host or an address is needed"},
        {"host:0", false, "", 0, "the port must be a number from 1 to 65535"},
        {"host:65536", false, "", 0, "the port must be a number from 1 to 65535"},
        {"host:12x", false, "", 0, "the port must be a number from 1 to 65535"},
        {"host:", false, "", 0, "the port must be a number from 1 to 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        DatagramTarget target;
        std::string error;
        ASSERT_EQ(ParseDatagramTarget(c.value, 12060, target, error), c.taken) << error;
        if (c.taken) {
            EXPECT_EQ(target.host, c.host);
            EXPECT_EQ(target.port, c.port);
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
}

// Without SO_BROADCAST the kernel refuses a broadcast address with EACCES; with it the
// datagram goes (or finds no route on a machine without a network, never EACCES).
TEST(DatagramSender, TakesABroadcastAddress) {
    DatagramSender sender;
    std::string error;
    ASSERT_TRUE(OpenDatagramSender(sender, error)) << error;
    sockaddr_in address{};
    ASSERT_TRUE(ResolveDatagramTarget({"255.255.255.255", 9}, address, error)) << error;
    EXPECT_NE(SendDatagram(sender, address, "<RadioInfo/>"), EACCES);
    CloseDatagramSender(sender);
}

}  // namespace
