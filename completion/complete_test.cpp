// The completions of a word over a small tree: each form of a partial name,
// on the local node and another, from the default volume and subvolume down
// or from a volume given, and the words that complete to nothing.
#include "complete.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "support/sandbox.h"

namespace {

TEST(Completions, AreTheWholeNamesThatAWordCanBecome) {
    const test_support::Sandbox box; // \PROD, defaults $SYSTEM.STARTUP
    test_support::make_tree(box, {{"G/system/startup/strtcold", ""},
                                  {"G/system/startup/netcold", ""},
                                  {"G/system/tools/", ""},
                                  {"G/data/tcpip/routes", ""},
                                  {"E/east/G/system/startup/eastfile", ""}});
    // A run begun on the tree as it stands, as the command's run is.
    std::string error;
    ASSERT_TRUE(platform::testing::begin_run(&error)) << error;
    struct Case {
        std::string word;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // Files of the default subvolume, a word in either case.
        {"", {"NETCOLD", "STRTCOLD"}},
        {"s", {"STRTCOLD"}},
        {"NetC", {"NETCOLD"}},
        // A subvolume of the default volume, then its files.
        {"t", {}},
        {"startup.n", {"STARTUP.NETCOLD"}},
        {"tools.", {}},
        // From a volume down, each level ending with its period.
        {"$", {"$DATA.", "$SYSTEM."}},
        {"$sys", {"$SYSTEM."}},
        {"$system.", {"$SYSTEM.STARTUP.", "$SYSTEM.TOOLS."}},
        {"$SYSTEM.STARTUP.", {"$SYSTEM.STARTUP.NETCOLD", "$SYSTEM.STARTUP.STRTCOLD"}},
        {"$data.tcpip.r", {"$DATA.TCPIP.ROUTES"}},
        // Nodes, the local one too, and the same forms after one.
        {"\\", {"\\EAST.", "\\PROD."}},
        {"\\e", {"\\EAST."}},
        {"\\east.", {"\\EAST.EASTFILE"}},
        {"\\east.startup.", {"\\EAST.STARTUP.EASTFILE"}},
        {"\\east.$s", {"\\EAST.$SYSTEM."}},
        {"\\prod.$data.", {"\\PROD.$DATA.TCPIP."}},
        // More parts than a name has, or none that exist.
        {"$data.tcpip.routes.", {}},
        {"$data.tcpip.routes.x", {}},
        {"startup.strtcold.x", {}},
        {"system.startup.s", {}},
        {"\\west.", {}},
        {"$nope.", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(completion::completions(c.word), c.names) << "word [" << c.word << "]";
}

} // namespace
