// End to end: the cimhost executable serving the sample provider module,
// driven with the sblim wbemcli client over HTTP, and stopped with SIGTERM.
#include "support/DemoServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using e2e::Result;

class SampleEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        e2e::DemoServer::Options options;
        options.schemaFiles = {VELK_SOURCE_DIR "/schema/root.mof",
            VELK_SOURCE_DIR "/server/tests/sample/Sample.mof"};
        options.registrationDirs = {VELK_SOURCE_DIR "/server/tests/sample/registration"};
        options.user = "tester";
        options.password = "s3cret!";
        options.hostName = "samplehost";
        server = std::make_unique<e2e::DemoServer>(options);
        server->start();
        port = server->port();
        base = server->url() + "/root/sample:";
    }

    Result wbem(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{"wbemcli"};
        argv.insert(argv.end(), args.begin(), args.end());
        return e2e::run(argv);
    }

    std::unique_ptr<e2e::DemoServer> server;
    int port = 0;
    std::string base;
};

// Reads first: the later method call resizes w1, the deletion removes w2.
TEST_F(SampleEndToEnd, InstancesAssociationsMethodsAndDeletion)
{
    Result names = wbem({"ein", base + "Sample_Widget"});
    EXPECT_EQ(0, names.status);
    const std::string at = "127.0.0.1:" + std::to_string(port) + "/root/sample:";
    EXPECT_EQ(at + "Sample_Widget.Id=\"w1\"\n" + at + "Sample_Widget.Id=\"w2\"\n" + at +
            "Sample_Widget.Id=\"w3\"\n",
        names.out);
    Result all = wbem({"ei", base + "Sample_Widget"});
    EXPECT_EQ(0, all.status);
    EXPECT_NE(std::string::npos,
        all.out.find("Sample_Widget.Id=\"w1\" Id=\"w1\",Name=\"first\",Size=10,Tags=\"red\",\"round\""))
        << all.out;
    // A class without a provider answers from the repository.
    Result stored = wbem({"ein", base + "Sample_Static"});
    EXPECT_EQ(at + "Sample_Static.Name=\"alpha\"\n" + at + "Sample_Static.Name=\"beta\"\n",
        stored.out);

    const std::string host = "samplehost/root/sample:";
    Result ain = wbem({"ain", base + "Sample_Widget.Id=\"w1\""});
    EXPECT_EQ(0, ain.status);
    EXPECT_EQ(host + "Sample_Gadget.Serial=\"g1\"\n" + host + "Sample_Gadget.Serial=\"g2\"\n",
        ain.out);
    Result ai = wbem({"ai", base + "Sample_Gadget.Serial=\"g1\""});
    EXPECT_NE(std::string::npos, ai.out.find("Sample_Widget.Id=\"w1\" Id=\"w1\"")) << ai.out;
    EXPECT_NE(std::string::npos, ai.out.find("Sample_Widget.Id=\"w2\" Id=\"w2\"")) << ai.out;
    Result rin = wbem({"rin", base + "Sample_Gadget.Serial=\"g2\""});
    EXPECT_EQ(1, std::count(rin.out.begin(), rin.out.end(), '\n')) << rin.out;
    EXPECT_NE(std::string::npos, rin.out.find(host + "Sample_WidgetGadget.")) << rin.out;
    Result ri = wbem({"ri", base + "Sample_Widget.Id=\"w2\""});
    EXPECT_NE(std::string::npos, ri.out.find("Gadget=")) << ri.out;
    // A role no reference has: nothing.
    Result none = wbem({"ain", "-ar", "Gadget", base + "Sample_Widget.Id=\"w1\""});
    EXPECT_EQ(0, none.status);
    EXPECT_EQ("", none.out);

    Result resize = wbem({"cm", base + "Sample_Widget.Id=\"w1\"", "Resize.NewSize=42"});
    EXPECT_EQ(0, resize.status);
    EXPECT_NE(std::string::npos, resize.out.find("Resize: 0, OldSize (uint32): 10"))
        << resize.out;
    EXPECT_NE(std::string::npos,
        wbem({"gi", base + "Sample_Widget.Id=\"w1\""}).out.find("Size=42"));

    Result describe = wbem({"cm", base + "Sample_Widget.Id=\"w1\"",
        "Describe.Prefix=\"p\",Count=-3,Codes=1,2,Loud=true"});
    EXPECT_NE(std::string::npos,
        describe.out.find("Describe: Prefix:string,Count:sint16,Codes:uint16[],Loud:boolean"))
        << describe.out;

    Result who = wbem({"cm", base + "Sample_Widget.Id=\"w1\"", "WhoAmI"});
    EXPECT_NE(std::string::npos, who.out.find("WhoAmI: tester, Address (string): 127.0.0.1"))
        << who.out;

    // The method up-calls the association provider, which up-calls the
    // gadget provider.
    Result count = wbem({"cm", base + "Sample_Widget.Id=\"w1\"", "CountGadgets"});
    EXPECT_NE(std::string::npos, count.out.find("CountGadgets: 2")) << count.out;

    Result one = wbem({"gi", base + "Sample_Widget.Id=\"w2\""});
    EXPECT_EQ(0, one.status);
    EXPECT_NE(std::string::npos, one.out.find("Id=\"w2\",Name=\"second\",Size=20")) << one.out;

    Result del = wbem({"di", base + "Sample_Widget.Id=\"w2\""});
    EXPECT_EQ(0, del.status) << del.out;
    Result gone = wbem({"gi", base + "Sample_Widget.Id=\"w2\""});
    EXPECT_EQ(16, gone.status);
    EXPECT_NE(std::string::npos,
        gone.out.find("CIM_ERR_NOT_FOUND: Sample_Widget \"w2\" not found")) << gone.out;
    EXPECT_EQ(std::string::npos, wbem({"ein", base + "Sample_Widget"}).out.find("w2"));
}

TEST_F(SampleEndToEnd, RefusesAWrongPasswordAndStopsCleanlyOnSigterm)
{
    Result r = wbem({"ein", "http://tester:wrong@127.0.0.1:" + std::to_string(port) +
        "/root/sample:Sample_Widget"});
    EXPECT_EQ(16, r.status);
    EXPECT_NE(std::string::npos, r.out.find("Invalid username/password")) << r.out;

    ASSERT_EQ(0, wbem({"ein", base + "Sample_Widget"}).status);
    EXPECT_EQ(0, server->stop());
    struct stat st;
    EXPECT_NE(0, ::stat(server->socketPath().c_str(), &st));
    std::string log = e2e::readFile(server->serverLog());
    EXPECT_NE(std::string::npos, log.find("terminated provider SampleWidgetProvider")) << log;
}

} // namespace
