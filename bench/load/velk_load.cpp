// velk_load: drives cimhost with concurrent keep-alive CIM clients for a
// fixed time and a bounded number of requests, mixing the job module's
// operations, and reports throughput, latency percentiles and errors.
//
// Without --url it starts its own cimhost over a private copy of the demo
// array on a free loopback port. With --url it drives a running server,
// which must be on this machine (loopback addresses only).
//
// RequestStateChange is aimed at jobs that have ended and DeleteInstance at
// jobs that still run, so that the array refuses most of them: every such
// request goes the whole way (authorisation, event log, array call) while
// the set of jobs stays the same for the run. Those refusals, and "not
// found" for a job that ended and was removed meanwhile, are expected
// answers; anything else that is not a correct answer is an error.
#include "LoadStats.h"
#include "support/DemoServer.h"

#include <Pegasus/Client/CIMClient.h>
#include <Pegasus/Client/CIMClientException.h>
#include <Pegasus/Common/CIMInstance.h>
#include <Pegasus/Common/CIMObject.h>
#include <Pegasus/Common/CIMParamValue.h>

#include <CLI/CLI.hpp>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

PEGASUS_USING_PEGASUS;

namespace
{

using Clock = std::chrono::steady_clock;
using velkload::LoadStats;

const CIMNamespaceName kNamespace("root/velk");
const char* const kJobClass = "VELK_ConcreteJob";
const char* const kProvider = "VELK_ConcreteJobProvider";

enum Operation
{
    OpEnumerate,
    OpGet,
    OpRequestStateChange,
    OpDelete,
    OpServiceJobs,
    OpServiceReferences,
    OpJobResult,
    OpCount
};

const char* const kOperationNames[OpCount] = {
    "EnumerateInstances", "GetInstance", "RequestStateChange", "DeleteInstance",
    "Associators svc->job", "References svc->job", "Associators job->result" };

// Relative frequency of each operation in the mix.
const int kWeights[OpCount] = { 10, 30, 10, 10, 10, 10, 20 };

struct Target
{
    std::string host = "127.0.0.1";
    int port = 0;
    std::string user;
    std::string password;
};

std::string text(const String& s)
{
    return std::string(static_cast<const char*>(s.getCString()));
}

// http://user:password@host:port[/...]; only loopback hosts are accepted.
Target parseUrl(const std::string& url)
{
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        throw std::invalid_argument("the URL must begin with http://");
    std::string rest = url.substr(scheme.size());
    rest = rest.substr(0, rest.find('/'));
    Target t;
    std::string::size_type at = rest.rfind('@');
    if (at != std::string::npos)
    {
        std::string cred = rest.substr(0, at);
        rest = rest.substr(at + 1);
        std::string::size_type colon = cred.find(':');
        t.user = cred.substr(0, colon);
        if (colon != std::string::npos)
            t.password = cred.substr(colon + 1);
    }
    std::string::size_type colon = rest.rfind(':');
    if (colon == std::string::npos || rest.back() == ']')
        throw std::invalid_argument("the URL must name a port");
    t.host = rest.substr(0, colon);
    t.port = std::atoi(rest.c_str() + colon + 1);
    if (t.port <= 0 || t.port > 65535)
        throw std::invalid_argument("bad port in the URL");
    std::string bare = t.host;
    if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    in_addr v4;
    in6_addr v6;
    bool loopback = bare == "localhost";
    if (inet_pton(AF_INET, bare.c_str(), &v4) == 1)
        loopback = (ntohl(v4.s_addr) >> 24) == 127;
    else if (inet_pton(AF_INET6, bare.c_str(), &v6) == 1)
        loopback = IN6_IS_ADDR_LOOPBACK(&v6);
    if (!loopback)
        throw std::invalid_argument("refusing to load " + t.host +
            ": only loopback addresses (127.0.0.0/8, ::1, localhost) are allowed");
    return t;
}

CIMObjectPath jobPath(const String& instanceId)
{
    Array<CIMKeyBinding> keys;
    keys.append(CIMKeyBinding(CIMName("InstanceID"), instanceId, CIMKeyBinding::STRING));
    return CIMObjectPath(String(), kNamespace, CIMName(kJobClass), keys);
}

String stringProperty(const CIMInstance& inst, const char* name)
{
    Uint32 pos = inst.findProperty(CIMName(name));
    if (pos == PEG_NOT_FOUND)
        return String();
    CIMValue v = inst.getProperty(pos).getValue();
    if (v.isNull() || v.isArray() || v.getType() != CIMTYPE_STRING)
        return String();
    String s;
    v.get(s);
    return s;
}

// JobState values of a job that has not ended (New .. Shutting Down).
bool runningState(const CIMInstance& inst)
{
    Uint32 pos = inst.findProperty(CIMName("JobState"));
    if (pos == PEG_NOT_FOUND)
        return false;
    CIMValue v = inst.getProperty(pos).getValue();
    if (v.isNull() || v.getType() != CIMTYPE_UINT16)
        return false;
    Uint16 state = 0;
    v.get(state);
    return state >= 2 && state <= 6;
}

struct Job
{
    String id;
    bool running = false;
    bool gone = false;
};

// What every client starts from: the jobs and the two services.
struct Snapshot
{
    std::vector<Job> jobs;
    std::vector<CIMObjectPath> services;
};

Snapshot takeSnapshot(CIMClient& client)
{
    Snapshot s;
    Array<CIMInstance> jobs = client.enumerateInstances(kNamespace, CIMName(kJobClass),
        true, false, false, false, CIMPropertyList());
    for (Uint32 i = 0; i < jobs.size(); i++)
    {
        Job j;
        j.id = stringProperty(jobs[i], "InstanceID");
        j.running = runningState(jobs[i]);
        s.jobs.push_back(j);
    }
    for (const char* svc : { "VELK_StorageConfigurationService", "VELK_ReplicationService" })
    {
        Array<CIMObjectPath> paths = client.enumerateInstanceNames(kNamespace, CIMName(svc));
        for (Uint32 i = 0; i < paths.size(); i++)
            s.services.push_back(paths[i]);
    }
    if (s.jobs.empty() || s.services.empty())
        throw std::runtime_error("the server has no jobs or no services to load");
    return s;
}

struct Settings
{
    Target target;
    int clients = 16;
    double seconds = 20.0;
    long maxRequests = 2000000;
    unsigned seed = 4711;
};

// One client: its own connection, job view and statistics.
class LoadClient
{
public:
    LoadClient(const Settings& settings, const Snapshot& snapshot, unsigned seed)
        : _settings(settings), _jobs(snapshot.jobs), _services(snapshot.services), _rng(seed)
    {
    }

    // Connects and sends each kind of request once, untimed, so that the
    // run measures a server whose providers are loaded and initialised.
    bool prepare()
    {
        try
        {
            _client.connect(String(_settings.target.host.c_str()), Uint32(_settings.target.port),
                String(_settings.target.user.c_str()), String(_settings.target.password.c_str()));
            std::string ignored;
            for (int op = 0; op < OpCount; op++)
                if (op != OpRequestStateChange && op != OpDelete)
                    perform(Operation(op), ignored);
            return true;
        }
        catch (const Exception& e)
        {
            _stats[OpEnumerate].record(0, LoadStats::Error);
            _stats[OpEnumerate].noteError("connect: " + text(e.getMessage()));
            return false;
        }
    }

    void run(Clock::time_point deadline, std::atomic<long>& issued)
    {
        std::discrete_distribution<int> pick(std::begin(kWeights), std::end(kWeights));
        while (Clock::now() < deadline && issued.fetch_add(1) < _settings.maxRequests)
        {
            Operation op = Operation(pick(_rng));
            Clock::time_point start = Clock::now();
            std::string error;
            LoadStats::Outcome outcome = LoadStats::Error;
            try
            {
                outcome = perform(op, error);
            }
            catch (const CIMException& e)
            {
                error = "CIM error " + std::to_string(int(e.getCode())) + ": " +
                    text(e.getMessage());
            }
            catch (const Exception& e)
            {
                error = text(e.getMessage());
            }
            catch (const std::exception& e)
            {
                error = e.what();
            }
            std::int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(
                Clock::now() - start).count();
            _stats[op].record(micros, outcome);
            if (outcome == LoadStats::Error)
                _stats[op].noteError(error);
        }
        _client.disconnect();
    }

    LoadStats& stats(int op) { return _stats[op]; }

private:
    // Runs one request; returns how its answer is judged. Unexpected CIM
    // errors are thrown on to run() and count as errors there.
    LoadStats::Outcome perform(Operation op, std::string& error)
    {
        switch (op)
        {
        case OpEnumerate: return enumerate(error);
        case OpGet: return get(error);
        case OpRequestStateChange: return requestStateChange(error);
        case OpDelete: return remove(error);
        case OpServiceJobs: return serviceJobs(error);
        case OpServiceReferences: return serviceReferences(error);
        case OpJobResult: return jobResult(error);
        default: break;
        }
        error = "unknown operation";
        return LoadStats::Error;
    }

    Job& anyJob()
    {
        return _jobs[std::uniform_int_distribution<size_t>(0, _jobs.size() - 1)(_rng)];
    }

    // A job that is (or is not) running, as far as this client knows.
    Job& jobThat(bool running)
    {
        std::vector<size_t> fit;
        for (size_t i = 0; i < _jobs.size(); i++)
            if (!_jobs[i].gone && _jobs[i].running == running)
                fit.push_back(i);
        if (fit.empty())
            return anyJob();
        return _jobs[fit[std::uniform_int_distribution<size_t>(0, fit.size() - 1)(_rng)]];
    }

    static bool notFound(const CIMException& e, const String& id, bool withId)
    {
        std::string expected = std::string(kProvider) + " CIM Object not found.";
        if (withId)
            expected += text(id);
        return e.getCode() == CIM_ERR_NOT_FOUND && text(e.getMessage()) == expected;
    }

    LoadStats::Outcome enumerate(std::string& error)
    {
        Array<CIMInstance> all = _client.enumerateInstances(kNamespace, CIMName(kJobClass),
            true, false, false, false, CIMPropertyList());
        for (Job& j : _jobs)
            j.gone = true;
        for (Uint32 i = 0; i < all.size(); i++)
        {
            String id = stringProperty(all[i], "InstanceID");
            if (!all[i].getClassName().equal(CIMName(kJobClass)) || id.find("task_id:") == PEG_NOT_FOUND)
            {
                error = "enumeration returned " + text(all[i].getPath().toString());
                return LoadStats::Error;
            }
            for (Job& j : _jobs)
                if (j.id == id)
                {
                    j.gone = false;
                    j.running = runningState(all[i]);
                }
        }
        return LoadStats::Ok;
    }

    LoadStats::Outcome get(std::string& error)
    {
        Job& job = anyJob();
        try
        {
            CIMInstance inst = _client.getInstance(kNamespace, jobPath(job.id), false, false,
                false, CIMPropertyList());
            if (stringProperty(inst, "InstanceID") != job.id)
            {
                error = "GetInstance of " + text(job.id) + " returned " +
                    text(stringProperty(inst, "InstanceID"));
                return LoadStats::Error;
            }
            job.running = runningState(inst);
            job.gone = false;
            return LoadStats::Ok;
        }
        catch (const CIMException& e)
        {
            if (!notFound(e, job.id, true))
                throw;
            job.gone = true;
            return LoadStats::Expected;
        }
    }

    LoadStats::Outcome requestStateChange(std::string& error)
    {
        Job& job = jobThat(false);
        Array<CIMParamValue> in;
        Array<CIMParamValue> out;
        in.append(CIMParamValue(String("RequestedState"), CIMValue(Uint16(4))));
        try
        {
            CIMValue rc = _client.invokeMethod(kNamespace, jobPath(job.id),
                CIMName("RequestStateChange"), in, out);
            Uint32 value = 0;
            if (!rc.isNull() && rc.getType() == CIMTYPE_UINT32 && !rc.isArray())
                rc.get(value);
            if (value == 4096)
            {
                job.running = false;
                return LoadStats::Ok;
            }
            if (value == 4)
                return LoadStats::Expected;
            error = "RequestStateChange of " + text(job.id) + " answered " + std::to_string(value);
            return LoadStats::Error;
        }
        catch (const CIMException& e)
        {
            if (!notFound(e, job.id, false))
                throw;
            job.gone = true;
            return LoadStats::Expected;
        }
    }

    LoadStats::Outcome remove(std::string&)
    {
        Job& job = jobThat(true);
        try
        {
            _client.deleteInstance(kNamespace, jobPath(job.id));
            job.gone = true;
            return LoadStats::Ok;
        }
        catch (const CIMException& e)
        {
            std::string msg = text(e.getMessage());
            if (e.getCode() != CIM_ERR_FAILED ||
                (msg.find("is still active and cannot be removed") == std::string::npos &&
                 msg.find("does not exist") == std::string::npos))
                throw;
            return LoadStats::Expected;
        }
    }

    LoadStats::Outcome checkClasses(const Array<CIMObject>& objects, const char* cls,
        std::string& error)
    {
        for (Uint32 i = 0; i < objects.size(); i++)
            if (!objects[i].getClassName().equal(CIMName(cls)))
            {
                error = "expected " + std::string(cls) + ", got " +
                    text(objects[i].getClassName().getString());
                return LoadStats::Error;
            }
        return LoadStats::Ok;
    }

    const CIMObjectPath& anyService()
    {
        return _services[std::uniform_int_distribution<size_t>(0, _services.size() - 1)(_rng)];
    }

    LoadStats::Outcome serviceJobs(std::string& error)
    {
        Array<CIMObject> jobs = _client.associators(kNamespace, anyService(),
            CIMName("VELK_OwningJobElement"), CIMName(kJobClass));
        return checkClasses(jobs, kJobClass, error);
    }

    LoadStats::Outcome serviceReferences(std::string& error)
    {
        Array<CIMObject> refs = _client.references(kNamespace, anyService(),
            CIMName("VELK_OwningJobElement"));
        return checkClasses(refs, "VELK_OwningJobElement", error);
    }

    LoadStats::Outcome jobResult(std::string& error)
    {
        Job& job = anyJob();
        Array<CIMObject> results = _client.associators(kNamespace, jobPath(job.id),
            CIMName("VELK_AssociatedJobMethodResult"), CIMName("VELK_MethodResult"));
        if (results.size() > 1)
        {
            error = std::to_string(results.size()) + " method results for " + text(job.id);
            return LoadStats::Error;
        }
        return checkClasses(results, "VELK_MethodResult", error);
    }

    const Settings& _settings;
    std::vector<Job> _jobs;
    std::vector<CIMObjectPath> _services;
    std::mt19937 _rng;
    CIMClient _client;
    LoadStats _stats[OpCount];
};

void printRow(const char* name, LoadStats& s)
{
    std::printf("%-24s %8zu %8zu %8zu %6zu %8.2f %8.2f %8.2f %8.2f\n", name, s.count(), s.ok(),
        s.expected(), s.errors(), s.percentileMs(50), s.percentileMs(90), s.percentileMs(99),
        s.maxMs());
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app("Drives cimhost with concurrent CIM clients over the demo array and "
                 "reports throughput, latency and errors.");
    std::string url;
    Settings settings;
    app.add_option("--url", url,
        "drive a running server, http://user:password@127.0.0.1:PORT (loopback only; "
        "give it at least as many workers as clients); default: start cimhost over a "
        "private copy of demo/array.json");
    app.add_option("--clients", settings.clients, "concurrent clients")->check(CLI::Range(1, 256));
    app.add_option("--seconds", settings.seconds, "length of the run")
        ->check(CLI::Range(0.1, 3600.0));
    app.add_option("--max-requests", settings.maxRequests, "upper bound of requests")
        ->check(CLI::Range(1L, 100000000L));
    app.add_option("--seed", settings.seed, "seed of the request mix");
    CLI11_PARSE(app, argc, argv);

    std::unique_ptr<e2e::DemoServer> server;
    try
    {
        if (!url.empty())
            settings.target = parseUrl(url);
        else
        {
            e2e::DemoServer::Options options;
            // Each keep-alive connection holds one worker while it lasts.
            options.extraArgs = { "--workers", std::to_string(settings.clients + 2) };
            server.reset(new e2e::DemoServer(options));
            server->start();
            settings.target.port = server->port();
            settings.target.user = options.user;
            settings.target.password = options.password;
        }
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "velk_load: %s\n", e.what());
        return 2;
    }

    Snapshot snapshot;
    try
    {
        CIMClient client;
        client.connect(String(settings.target.host.c_str()), Uint32(settings.target.port),
            String(settings.target.user.c_str()), String(settings.target.password.c_str()));
        snapshot = takeSnapshot(client);
    }
    catch (const Exception& e)
    {
        std::fprintf(stderr, "velk_load: cannot read the jobs: %s\n", text(e.getMessage()).c_str());
        return 2;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "velk_load: %s\n", e.what());
        return 2;
    }

    std::printf("velk_load: %d clients, %.1f s or %ld requests, %s:%d%s; %zu jobs, %zu services\n",
        settings.clients, settings.seconds, settings.maxRequests, settings.target.host.c_str(),
        settings.target.port, server ? " (own cimhost over a copy of demo/array.json)" : "",
        snapshot.jobs.size(), snapshot.services.size());
    std::fflush(stdout);

    std::vector<std::unique_ptr<LoadClient>> clients;
    for (int i = 0; i < settings.clients; i++)
        clients.emplace_back(new LoadClient(settings, snapshot, settings.seed + unsigned(i)));
    // Every client connects and warms up, then all start together.
    std::atomic<long> issued(0);
    std::atomic<int> ready(0);
    std::atomic<bool> go(false);
    Clock::time_point start;
    Clock::time_point deadline;
    std::vector<std::thread> threads;
    for (auto& owned : clients)
        threads.emplace_back([&, c = owned.get()] {
            bool connected = c->prepare();
            ready++;
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (connected)
                c->run(deadline, issued);
        });
    while (ready < settings.clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    start = Clock::now();
    deadline = start + std::chrono::microseconds(std::int64_t(settings.seconds * 1e6));
    go = true;
    for (std::thread& t : threads)
        t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    LoadStats total;
    std::printf("%-24s %8s %8s %8s %6s %8s %8s %8s %8s\n", "operation", "requests", "ok",
        "expected", "errors", "p50 ms", "p90 ms", "p99 ms", "max ms");
    for (int op = 0; op < OpCount; op++)
    {
        LoadStats merged;
        for (auto& c : clients)
            merged.merge(c->stats(op));
        printRow(kOperationNames[op], merged);
        total.merge(merged);
    }
    printRow("all", total);
    std::printf("throughput: %.1f requests/s over %.2f s\n", double(total.count()) / elapsed,
        elapsed);
    std::printf("errors: %zu\n", total.errors());
    for (int op = 0; op < OpCount; op++)
    {
        LoadStats merged;
        for (auto& c : clients)
            merged.merge(c->stats(op));
        for (const std::string& t : merged.errorTexts())
            std::printf("  %s: %s\n", kOperationNames[op], t.c_str());
    }
    if (server && server->stop() != 0)
    {
        std::printf("cimhost did not stop cleanly; its log: %s\n", server->serverLog().c_str());
        return 1;
    }
    return total.errors() == 0 && total.count() > 0 ? 0 : 1;
}
