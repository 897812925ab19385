// End to end: the cimhost executable serving the sample provider module,
// driven with the sblim wbemcli client over HTTP, and stopped with SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct Result
{
    int status = -1;
    std::string out;
};

// Runs a program (no shell) with the given standard input; returns its exit
// status and its standard output and error together.
Result run(const std::vector<std::string>& argv, const std::string& input = "")
{
    int out[2];
    int in[2];
    if (::pipe(out) != 0 || ::pipe(in) != 0)
        return Result();
    pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(in[1]);
        ::close(out[0]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (!input.empty())
        (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);
    Result r;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof(buf))) > 0)
        r.out.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class SampleEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/cimhost-e2e-XXXXXX";
        tmp = ::mkdtemp(dir);
        const std::string cimhost = VELK_BIN_DIR "/cimhost";
        Result added = run({cimhost, "passwd", "add", "tester", "--password-file",
            tmp + "/passwd"}, "s3cret!\n");
        ASSERT_EQ(0, added.status) << added.out;

        int out[2];
        ASSERT_EQ(0, ::pipe(out));
        server = ::fork();
        if (server == 0)
        {
            ::dup2(out[1], 1);
            ::close(out[0]);
            int log = ::open((tmp + "/log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(log, 2);
            ::execl(cimhost.c_str(), cimhost.c_str(), "--http-port", "0",
                "--schema", VELK_SOURCE_DIR "/schema/root.mof",
                "--schema", VELK_SOURCE_DIR "/server/tests/sample/Sample.mof",
                "--registration", VELK_SOURCE_DIR "/server/tests/sample/registration",
                "--module-dir", VELK_LIB_DIR, "--password-file", (tmp + "/passwd").c_str(),
                "--socket", (tmp + "/socket").c_str(), "--host-name", "samplehost",
                "--log-level", "info", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The first line names the port.
        std::string line;
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        stdoutFd = out[0];
        size_t colon = line.rfind(':');
        ASSERT_NE(std::string::npos, colon) << line;
        port = std::stoi(line.substr(colon + 1));
        base = "http://tester:s3cret!@127.0.0.1:" + std::to_string(port) + "/root/sample:";
    }

    void TearDown() override
    {
        if (server > 0)
        {
            ::kill(server, SIGTERM);
            int status = 0;
            ::waitpid(server, &status, 0);
        }
        if (stdoutFd >= 0)
            ::close(stdoutFd);
        std::system(("rm -rf " + tmp).c_str());
    }

    Result wbem(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{"wbemcli"};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }

    std::string tmp;
    pid_t server = -1;
    int stdoutFd = -1;
    int port = 0;
    std::string base;
};

TEST_F(SampleEndToEnd, EnumerateInstanceNamesAndInstances)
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
}

TEST_F(SampleEndToEnd, GetAndDeleteInstance)
{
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

TEST_F(SampleEndToEnd, InvokeMethodsWithTypedParameters)
{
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
}

TEST_F(SampleEndToEnd, WalkAssociations)
{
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
}

TEST_F(SampleEndToEnd, WrongPasswordIsRefused)
{
    Result r = wbem({"ein", "http://tester:wrong@127.0.0.1:" + std::to_string(port) +
        "/root/sample:Sample_Widget"});
    EXPECT_EQ(16, r.status);
    EXPECT_NE(std::string::npos, r.out.find("Invalid username/password")) << r.out;
}

TEST_F(SampleEndToEnd, StopsCleanlyOnSigterm)
{
    ASSERT_EQ(0, wbem({"ein", base + "Sample_Widget"}).status);
    ::kill(server, SIGTERM);
    int status = 0;
    ::waitpid(server, &status, 0);
    server = -1;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    struct stat st;
    EXPECT_NE(0, ::stat((tmp + "/socket").c_str(), &st));
    Result log = run({"cat", tmp + "/log"});
    EXPECT_NE(std::string::npos, log.out.find("terminated provider SampleWidgetProvider"))
        << log.out;
}

} // namespace
