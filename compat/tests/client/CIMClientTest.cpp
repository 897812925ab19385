// CIMClient against a small HTTP server (and a Unix socket server) built
// on the request processor.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <netinet/in.h>
#include <unistd.h>

#include <httplib.h>

#include <CimXml/CimXmlRequestProcessor.h>
#include <Pegasus/Client/CIMClient.h>
#include <Pegasus/Common/OperationContext.h>

#include "TestOperations.h"
#include "../TestSupport.h"

using namespace Pegasus;
using namespace cimxmltest;

namespace
{

using compattest::str;

CimXmlHeaders toHeaders(const httplib::Headers& h)
{
    CimXmlHeaders out;
    for (const auto& kv : h)
        out.push_back(kv);
    return out;
}

// HTTP on 127.0.0.1 with Basic authentication of admin/secret.
class TestServer
{
public:
    explicit TestServer(TestOperations& ops)
        : _processor(ops, String("cimsrv.example.com"))
    {
        _server.Post("/cimom", [this](const httplib::Request& req, httplib::Response& res) {
            std::string auth = req.get_header_value("Authorization");
            // admin:secret
            std::string expected = "Basic YWRtaW46c2VjcmV0";
            if (auth != expected)
            {
                res.status = 401;
                res.set_header("WWW-Authenticate", "Basic realm=\"cimsrv.example.com\"");
                return;
            }
            OperationContext ctx;
            ctx.insert(IdentityContainer(String("admin"),
                String(req.remote_addr.c_str())));
            CimXmlHttpResponse r = _processor.process("POST", toHeaders(req.headers),
                req.body, ctx);
            res.status = int(r.status);
            std::string contentType = "application/xml";
            for (const auto& h : r.headers)
            {
                if (h.first == "Content-Type")
                    contentType = h.second;
                else
                    res.set_header(h.first.c_str(), h.second);
            }
            if (!r.body.empty())
                res.set_content(r.body, contentType.c_str());
        });
        _server.set_tcp_nodelay(true);
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~TestServer()
    {
        _server.stop();
        _thread.join();
    }

    int port() const { return _port; }

private:
    CimXmlRequestProcessor _processor;
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
};

// The local connection: HTTP over a Unix domain socket, one thread per
// connection, keep-alive. Counts accepted connections.
class LocalServer
{
public:
    LocalServer(TestOperations& ops, const std::string& path)
        : _processor(ops, String("localhost")), _path(path)
    {
        unlink(path.c_str());
        _fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
        if (bind(_fd, (sockaddr*)&addr, sizeof(addr)) != 0 || listen(_fd, 8) != 0)
            throw std::runtime_error("cannot listen on " + path);
        _thread = std::thread([this] { run(); });
    }

    ~LocalServer()
    {
        _stop = true;
        ::shutdown(_fd, SHUT_RDWR);
        ::close(_fd);
        _thread.join();
        for (auto& t : _workers)
            t.join();
        unlink(_path.c_str());
    }

    int accepted() const { return _accepted; }

private:
    void run()
    {
        while (!_stop)
        {
            int c = ::accept(_fd, 0, 0);
            if (c < 0)
                return;
            _accepted++;
            _workers.emplace_back([this, c] { serve(c); });
        }
    }

    void serve(int c)
    {
        FILE* in = fdopen(c, "r");
        char line[4096];
        while (fgets(line, sizeof(line), in))   // the request line
        {
            CimXmlHeaders headers;
            size_t length = 0;
            while (fgets(line, sizeof(line), in) && strcmp(line, "\r\n") != 0)
            {
                std::string l(line, strcspn(line, "\r\n"));
                size_t colon = l.find(':');
                size_t start = l.find_first_not_of(' ', colon + 1);
                headers.push_back({l.substr(0, colon),
                    start == std::string::npos ? std::string() : l.substr(start)});
                if (strcasecmp(headers.back().first.c_str(), "Content-Length") == 0)
                    length = size_t(atol(headers.back().second.c_str()));
            }
            std::string body(length, '\0');
            if (fread(&body[0], 1, length, in) != length)
                break;
            OperationContext ctx;
            ctx.insert(IdentityContainer(String("localuser"), String()));
            CimXmlHttpResponse r = _processor.process("POST", headers, body, ctx);
            std::string out = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason +
                "\r\n";
            for (const auto& h : r.headers)
                out += h.first + ": " + h.second + "\r\n";
            out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n\r\n" + r.body;
            if (::write(c, out.data(), out.size()) != ssize_t(out.size()))
                break;
        }
        fclose(in);
    }

    CimXmlRequestProcessor _processor;
    std::string _path;
    int _fd = -1;
    std::atomic<bool> _stop{false};
    std::atomic<int> _accepted{0};
    std::thread _thread;
    std::vector<std::thread> _workers;
};

int unusedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, (sockaddr*)&addr, sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, (sockaddr*)&addr, &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

const CIMNamespaceName NS("root/exm");

class CIMClientTest : public ::testing::Test
{
protected:
    TestOperations ops;
    TestServer server{ops};
    CIMClient client;

    void connect()
    {
        client.connect(String("127.0.0.1"), Uint32(server.port()), String("admin"),
            String("secret"));
    }
};

} // namespace

TEST_F(CIMClientTest, InstanceOperationsOverHttp)
{
    connect();
    Array<CIMObjectPath> names = client.enumerateInstanceNames(NS, CIMName("EXM_Job"));
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ("EXM_Job.InstanceID=\"EXM:Job:17\"", str(names[0].toString()));

    Array<CIMInstance> all = client.enumerateInstances(NS, CIMName("EXM_Job"));
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ("EXM_Job.InstanceID=\"EXM:Job:18\"", str(all[1].getPath().toString()));
    Uint16 state = 0;
    all[1].getProperty(all[1].findProperty(CIMName("JobState"))).getValue().get(state);
    EXPECT_EQ(7, state);

    Array<CIMName> pl;
    pl.append(CIMName("JobState"));
    CIMInstance one = client.getInstance(NS, jobPath(17), false, false, true,
        CIMPropertyList(pl));
    EXPECT_EQ(2u, one.getPropertyCount());
    Call c = ops.last();
    EXPECT_EQ("getInstance", c.op);
    EXPECT_EQ("admin", str(c.user));
    EXPECT_TRUE(c.ns.equal(NS));
    EXPECT_FALSE(c.flags[0]);
    EXPECT_TRUE(c.flags[2]);
    ASSERT_EQ(1u, c.propertyList.size());

    client.deleteInstance(NS, jobPath(18));
    EXPECT_EQ("deleteInstance", ops.last().op);

    CIMInstance created(CIMName("EXM_Job"));
    created.addProperty(CIMProperty(CIMName("JobState"), CIMValue(Uint16(3))));
    EXPECT_EQ("EXM_Job.InstanceID=\"EXM:Job:19\"",
        str(client.createInstance(NS, created).toString()));
    EXPECT_TRUE(ops.last().instance.identical(created));

    one.setPath(jobPath(17));
    client.modifyInstance(NS, one, false, CIMPropertyList(pl));
    c = ops.last();
    EXPECT_EQ("modifyInstance", c.op);
    EXPECT_TRUE(c.path == jobPath(17));

    CIMValue v = client.getProperty(NS, jobPath(17), CIMName("JobState"));
    String text;
    v.get(text);
    EXPECT_EQ("7", str(text));
    client.setProperty(NS, jobPath(17), CIMName("JobState"), CIMValue(Uint16(4)));
    EXPECT_EQ("setProperty", ops.last().op);
}

TEST_F(CIMClientTest, InvokeMethodReplacesOutParametersAndReturnsTheValue)
{
    connect();
    Array<CIMParamValue> in;
    in.append(CIMParamValue(String("Index"), CIMValue(Uint16(2))));
    in.append(CIMParamValue(String("Raw"), CIMValue(String("x")), false));
    Array<CIMParamValue> out;
    out.append(CIMParamValue(String("Stale"), CIMValue(true)));
    CIMValue rv = client.invokeMethod(NS, jobPath(17), CIMName("GetErrorRecord"), in, out);
    Uint32 code = 99;
    rv.get(code);
    EXPECT_EQ(0u, code);
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ("Error", str(out[0].getParameterName()));
    CIMInstance err;
    out[0].getValue().get(err);
    EXPECT_TRUE(err.identical(errorInstance()));

    Call c = ops.last();
    EXPECT_TRUE(c.path.getClassName().equal(CIMName("EXM_Job")));
    ASSERT_EQ(1u, c.path.getKeyBindings().size());
    EXPECT_EQ("EXM:Job:17", str(c.path.getKeyBindings()[0].getValue()));
    ASSERT_EQ(2u, c.in.size());
    EXPECT_TRUE(c.in[0].isTyped());
    EXPECT_TRUE(c.in[0].getValue() == CIMValue(Uint16(2)));
    EXPECT_FALSE(c.in[1].isTyped());
}

TEST_F(CIMClientTest, CimErrorsArriveWithCodeAndWholeDescription)
{
    using compattest::cimErrorOf;
    connect();
    EXPECT_EQ("6 CIM_ERR_NOT_FOUND: EXM_Job InstanceID=\"EXM:Job:99\"",
        cimErrorOf([&] { client.getInstance(NS, jobPath(99)); }));
    Array<CIMParamValue> out;
    EXPECT_EQ("17 CIM_ERR_METHOD_NOT_FOUND: Nope", cimErrorOf([&] {
        client.invokeMethod(NS, jobPath(17), CIMName("Nope"), Array<CIMParamValue>(), out);
    }));
    EXPECT_EQ("7 CIM_ERR_NOT_SUPPORTED",
        cimErrorOf([&] { client.deleteClass(NS, CIMName("EXM_Job")); }));
    EXPECT_THROW(client.execQuery(NS, String("WQL"), String("select * from X")),
        CIMException);
}

TEST_F(CIMClientTest, ClassQualifierAndAssociationOperations)
{
    connect();
    CIMClass c = client.getClass(NS, CIMName("EXM_Job"), false, true, true);
    EXPECT_TRUE(c.identical(ops.jobClass));
    EXPECT_EQ(1u, client.enumerateClasses(NS).size());
    Array<CIMName> names = client.enumerateClassNames(NS, CIMName(), true);
    ASSERT_EQ(2u, names.size());
    EXPECT_TRUE(names[1].equal(CIMName("EXM_JobService")));
    EXPECT_TRUE(ops.last().flags[0]);
    EXPECT_EQ(2u, client.enumerateQualifiers(NS).size());
    EXPECT_EQ(CIMTYPE_BOOLEAN, client.getQualifier(NS, CIMName("Key")).getType());

    Array<CIMObject> objs = client.associators(NS, jobPath(17),
        CIMName("EXM_OwningJobElement"), CIMName(), String("OwnedElement"));
    ASSERT_EQ(1u, objs.size());
    EXPECT_EQ("//cimsrv.example.com/root/exm:EXM_Job.InstanceID=\"EXM:Job:17\"",
        str(objs[0].getPath().toString()));
    Call call = ops.last();
    EXPECT_TRUE(call.assocClass.equal(CIMName("EXM_OwningJobElement")));
    EXPECT_TRUE(call.resultClass.isNull());
    EXPECT_EQ("OwnedElement", str(call.role));
    EXPECT_EQ(1u, client.associatorNames(NS, jobPath(17)).size());
    EXPECT_EQ(0u, client.references(NS, jobPath(17)).size());
    EXPECT_EQ(0u, client.referenceNames(NS, jobPath(17), CIMName("EXM_X")).size());
    EXPECT_TRUE(ops.last().resultClass.equal(CIMName("EXM_X")));
}

TEST_F(CIMClientTest, ConnectionStateErrors)
{
    EXPECT_THROW(client.enumerateInstanceNames(NS, CIMName("EXM_Job")),
        NotConnectedException);
    client.disconnect();
    connect();
    EXPECT_THROW(connect(), AlreadyConnectedException);
    client.disconnect();
    client.disconnect();
    EXPECT_THROW(client.enumerateInstanceNames(NS, CIMName("EXM_Job")),
        NotConnectedException);
    connect();
    EXPECT_EQ(2u, client.enumerateInstanceNames(NS, CIMName("EXM_Job")).size());
    client.disconnect();
    // Nothing listening: cannot connect, and still not connected.
    EXPECT_THROW(client.connect(String("127.0.0.1"), Uint32(unusedPort()), String("a"),
        String("b")), CannotConnectException);
    EXPECT_THROW(client.enumerateInstanceNames(NS, CIMName("EXM_Job")),
        NotConnectedException);
}

TEST_F(CIMClientTest, WrongPasswordIsAnHttpError)
{
    client.connect(String("127.0.0.1"), Uint32(server.port()), String("admin"),
        String("wrong"));
    try
    {
        client.enumerateInstanceNames(NS, CIMName("EXM_Job"));
        FAIL();
    }
    catch (const CIMClientHTTPErrorException& e)
    {
        EXPECT_EQ(401u, e.getCode());
        EXPECT_EQ("HTTP Error (401 Unauthorized)", str(e.getMessage()));
    }
    EXPECT_TRUE(ops.calls.empty());
}

TEST_F(CIMClientTest, SlowServerTimesOut)
{
    EXPECT_EQ(20000u, client.getTimeout());
    connect();
    client.setTimeout(300);
    EXPECT_EQ(300u, client.getTimeout());
    ops.setBefore([] { std::this_thread::sleep_for(std::chrono::milliseconds(1200)); });
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.enumerateInstanceNames(NS, CIMName("EXM_Job")),
        ConnectionTimeoutException);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1100));
    ops.setBefore(nullptr);
}

TEST(CIMClientLocal, ConnectLocalUsesTheSocketNamedByTheEnvironment)
{
    std::string path = "/tmp/cimxml-client-test-" + std::to_string(getpid()) + ".socket";
    setenv("CIMHOST_SOCKET", path.c_str(), 1);
    {
        CIMClient client;
        EXPECT_THROW(client.connectLocal(), CannotConnectException);
    }
    TestOperations ops;
    {
        LocalServer local(ops, path);
        CIMClient client;
        client.connectLocal();
        EXPECT_EQ(2u, client.enumerateInstanceNames(NS, CIMName("EXM_Job")).size());
        EXPECT_EQ(2u, client.enumerateInstanceNames(NS, CIMName("EXM_Job")).size());
        Array<CIMParamValue> out;
        client.invokeMethod(NS, jobPath(17), CIMName("GetErrorRecord"),
            Array<CIMParamValue>(), out);
        EXPECT_EQ(1u, out.size());
        EXPECT_EQ("localuser", str(ops.last().user));
        // The probe of connectLocal, then one kept-alive connection.
        EXPECT_LE(local.accepted(), 2);
        client.disconnect();
    }
    unsetenv("CIMHOST_SOCKET");
}

// A server that answers a request, leaves a stray byte behind the answer and
// closes: the kept-alive connection still looks readable, so the client's
// next request is written to a closed socket. That write must fail with an
// exception, not with the SIGPIPE that would end the client's process.
TEST(CIMClientLocal, WritesToAClosedConnectionFailWithoutSigpipe)
{
    std::string path = "/tmp/cimxml-client-closing-" + std::to_string(getpid()) + ".socket";
    unlink(path.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(0, bind(fd, (sockaddr*)&addr, sizeof(addr)));
    ASSERT_EQ(0, listen(fd, 8));
    std::atomic<int> closed{0};
    std::thread server([fd, &closed] {
        int c;
        while ((c = ::accept(fd, 0, 0)) >= 0)
        {
            char buf[65536];
            if (::read(c, buf, sizeof buf) > 0)
            {
                const char answer[] = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\nX";
                if (::write(c, answer, sizeof answer - 1) < 0)
                    break;
            }
            ::close(c);
            closed++;
        }
    });

    setenv("CIMHOST_SOCKET", path.c_str(), 1);
    {
        CIMClient client;
        client.connectLocal();
        EXPECT_THROW(client.enumerateInstanceNames(NS, CIMName("EXM_Job")), Exception);
        while (closed < 2)  // the probe of connectLocal, then the request's connection
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_THROW(client.enumerateInstanceNames(NS, CIMName("EXM_Job")), Exception);
    }
    unsetenv("CIMHOST_SOCKET");

    sigset_t pending, mask;
    sigpending(&pending);
    EXPECT_EQ(0, sigismember(&pending, SIGPIPE));
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_EQ(0, sigismember(&mask, SIGPIPE)) << "SIGPIPE left blocked on the thread";

    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    server.join();
    unlink(path.c_str());
}

// --- the strict command-line client parses what the processor writes -----

namespace
{

struct CommandResult
{
    int status;
    std::string output;
};

CommandResult run(const std::string& command)
{
    CommandResult r{-1, std::string()};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        r.output.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

} // namespace

TEST_F(CIMClientTest, StrictCommandLineClientReadsOurAnswers)
{
    if (access("/usr/bin/wbemcli", X_OK) != 0)
        GTEST_SKIP() << "wbemcli not installed";
    std::string base = "wbemcli -nl ";
    std::string url = "'http://admin:secret@127.0.0.1:" + std::to_string(server.port()) +
        "/root/exm:EXM_Job";

    const std::pair<std::string, const char*> commands[] = {
        {"ein " + url + "'", "/root/exm:EXM_Job.InstanceID=\"EXM:Job:18\""},
        {"gi " + url + ".InstanceID=\"EXM:Job:17\"'", "-JobState=7"},
        {"ei " + url + "'", "-InstanceID=\"EXM:Job:18\""},
        {"gc " + url + "'", "-InstanceID="},
        {"gcd " + url + "'", "<METHOD NAME=\"GetErrorRecord\""},
        {"ai " + url + ".InstanceID=\"EXM:Job:17\"'",
            "cimsrv.example.com/root/exm:EXM_Job.InstanceID=\"EXM:Job:17\""},
        {"cm " + url + ".InstanceID=\"EXM:Job:17\"' 'GetErrorRecord.Index=2'",
            "Error (string): <INSTANCE"},
    };
    CommandResult r;
    for (const auto& c : commands)
    {
        r = run(base + c.first);
        EXPECT_EQ(0, r.status) << c.first << r.output;
        EXPECT_NE(std::string::npos, r.output.find(c.second)) << c.first << r.output;
    }
    // The method call came last: its result, and its parameter sent untyped.
    EXPECT_NE(std::string::npos, r.output.find("GetErrorRecord: 0")) << r.output;
    Call c = ops.last();
    ASSERT_EQ(1u, c.in.size());
    EXPECT_FALSE(c.in[0].isTyped());

    // An association with reference keys, as the command line writes them.
    std::string assoc = "'http://admin:secret@127.0.0.1:" + std::to_string(server.port()) +
        "/root/exm:EXM_OwningJobElement.OwningElement=root/exm:EXM_JobService."
        "CreationClassName=\"EXM_JobService\",Name=\"jobsvc\",OwnedElement=root/exm:"
        "EXM_Job.InstanceID=\"EXM:Job:17\"'";
    r = run(base + "-dr gi " + assoc);
    EXPECT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("-OwnedElement={cimsrv.example.com/root/exm"))
        << r.output;
    c = ops.last();
    EXPECT_EQ("getInstance", c.op);
    EXPECT_EQ(2u, c.path.getKeyBindings().size());

    r = run(base + "gi " + url + ".InstanceID=\"EXM:Job:99\"'");
    EXPECT_NE(0, r.status);
    EXPECT_NE(std::string::npos, r.output.find(
        "(6) CIM_ERR_NOT_FOUND: EXM_Job InstanceID=\"EXM:Job:99\"")) << r.output;
}

TEST_F(CIMClientTest, ConcurrentClientsShareOneProcessor)
{
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 4; t++)
    {
        threads.emplace_back([this, &good] {
            CIMClient c;
            c.connect(String("127.0.0.1"), Uint32(server.port()), String("admin"),
                String("secret"));
            for (int i = 0; i < 25; i++)
            {
                Array<CIMParamValue> out;
                CIMValue rv = c.invokeMethod(NS, jobPath(17 + i % 2),
                    CIMName("GetErrorRecord"), Array<CIMParamValue>(), out);
                if (out.size() == 1 && rv == CIMValue(Uint32(0)) &&
                    c.enumerateInstanceNames(NS, CIMName("EXM_Job")).size() == 2)
                    good++;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(100, good.load());
}
