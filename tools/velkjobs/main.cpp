// velkjobs: list, watch, inspect, cancel and delete the array's jobs through a CIM server.
//
// Exit codes: 0 done; 1 the server refused with a CIM error; 2 bad command line;
// 3 the server could not be reached or stopped answering; 4 no such job;
// 5 the job method answered with a non-zero value.
#include "Connection.h"
#include "IndicationWatch.h"
#include "JobsClient.h"
#include "JobsView.h"

#include <Pegasus/Client/CIMClientException.h>
#include <Pegasus/Common/Exception.h>

#include <CLI/CLI.hpp>

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>

PEGASUS_USING_PEGASUS;
using namespace velkjobs;

namespace
{

enum ExitCode { kOk = 0, kCimError = 1, kUsage = 2, kUnreachable = 3, kNotFound = 4, kMethodFailed = 5 };

volatile sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

std::string text(const String& s) { return std::string((const char*)s.getCString()); }

// Keeps the terminal in non-canonical mode while watching so that a single
// 'q' ends the watch; restores it on every way out.
class RawTerminal
{
public:
    RawTerminal() : _active(isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &_saved) == 0)
    {
        if (!_active)
            return;
        termios raw = _saved;
        raw.c_lflag &= ~(ICANON | ECHO);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    ~RawTerminal()
    {
        if (_active)
            tcsetattr(STDIN_FILENO, TCSANOW, &_saved);
    }
    // Waits up to `ms`; true when the user asked to quit.
    bool waitForQuit(int ms)
    {
        pollfd pfd{STDIN_FILENO, POLLIN, 0};
        if (!_active)
        {
            usleep(static_cast<useconds_t>(ms) * 1000);
            return false;
        }
        if (poll(&pfd, 1, ms) > 0)
        {
            char c = 0;
            if (read(STDIN_FILENO, &c, 1) == 1 && (c == 'q' || c == 'Q'))
                return true;
        }
        return false;
    }

private:
    termios _saved{};
    bool _active;
};

unsigned terminalWidth()
{
    winsize ws{};
    if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    return 100;
}

int runWatch(JobsClient& jobs, double intervalSeconds, unsigned maxFrames)
{
    RawTerminal term;
    bool tty = isatty(STDOUT_FILENO);
    for (unsigned frame = 0; !g_stop; frame++)
    {
        Array<CIMInstance> list = jobs.listJobs();
        std::string screen = JobsView::watchScreen(list, terminalWidth());
        if (tty)
            std::cout << "\033[H\033[2J" << screen << "(q to quit)" << std::flush;
        else
            std::cout << screen << "\n" << std::flush;
        bool anyRunning = false;
        for (Uint32 i = 0; i < list.size(); i++)
            anyRunning = anyRunning || !JobsView::isFinished(list[i]);
        if (!anyRunning || (maxFrames && frame + 1 >= maxFrames))
            break;
        if (term.waitForQuit(static_cast<int>(intervalSeconds * 1000)))
            break;
    }
    if (tty)
        std::cout << "\n";
    return kOk;
}

void draw(const Array<CIMInstance>& list, bool tty)
{
    std::string screen = JobsView::watchScreen(list, terminalWidth());
    if (tty)
        std::cout << "\033[H\033[2J" << screen << "(q to quit)" << std::flush;
    else
        std::cout << screen << "\n" << std::flush;
}

// Like runWatch, but redraws when the server tells of a change instead of
// asking again; the subscription goes away on every way out.
int runIndicationWatch(CIMClient& client, JobsClient& jobs, const std::string& listen,
    unsigned maxFrames)
{
    std::unique_ptr<IndicationWatch> watch;
    try
    {
        watch.reset(new IndicationWatch(client, listen, 0));
    }
    catch (const std::runtime_error& e)
    {
        std::cerr << "velkjobs: " << e.what() << "\n";
        return kUsage;
    }
    RawTerminal term;
    bool tty = isatty(STDOUT_FILENO);
    Array<CIMInstance> list = jobs.listJobs();
    bool quit = false;
    for (unsigned frame = 0; !g_stop && !quit; frame++)
    {
        draw(list, tty);
        bool anyRunning = false;
        for (Uint32 i = 0; i < list.size(); i++)
            anyRunning = anyRunning || !JobsView::isFinished(list[i]);
        if (!anyRunning || (maxFrames && frame + 1 >= maxFrames))
            break;
        CIMInstance indication;
        bool got = false;
        while (!g_stop && !got && !(quit = term.waitForQuit(0)))
            got = watch->next(100, indication);
        // Everything that came together makes one redraw.
        while (got)
        {
            IndicationWatch::apply(list, indication);
            got = watch->next(0, indication);
        }
    }
    watch->unsubscribe();
    if (tty)
        std::cout << "\n";
    return kOk;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"velkjobs: the array's jobs through a CIM server"};
    app.require_subcommand(1);
    std::string url;
    bool local = false;
    unsigned timeoutMs = 20000;
    if (const char* env = std::getenv("VELKJOBS_URL"))
        url = env;
    app.add_option("-u,--url", url,
        "server URL, http://user:password@host:port (default $VELKJOBS_URL)");
    app.add_flag("-l,--local", local, "use the server's local socket instead of a URL");
    app.add_option("-t,--timeout", timeoutMs, "time-out of each request in milliseconds")
        ->capture_default_str();

    std::string job;
    double interval = 1.0;
    unsigned frames = 0;
    CLI::App* list = app.add_subcommand("list", "table of jobs with state, progress and elements");
    CLI::App* watch = app.add_subcommand("watch", "progress bars of running jobs until they end (q quits)");
    watch->add_option("-i,--interval", interval, "seconds between refreshes")->capture_default_str()
        ->check(CLI::Range(0.1, 3600.0));
    watch->add_option("-n,--frames", frames, "stop after this many refreshes (0: until the jobs end)");
    bool indications = false;
    std::string listen = "127.0.0.1";
    watch->add_flag("--indications", indications,
        "redraw when the server sends a job indication instead of asking every interval");
    watch->add_option("--listen", listen,
        "address the server sends indications to (with --indications)")->capture_default_str();
    CLI::App* show = app.add_subcommand("show", "all properties of a job, its method result and indications");
    CLI::App* cancel = app.add_subcommand("cancel", "terminate a running job");
    CLI::App* del = app.add_subcommand("delete", "delete an ended job");
    CLI::App* error = app.add_subcommand("error", "the CIM_Error of a failed or terminated job");
    for (CLI::App* sub : {show, cancel, del, error})
        sub->add_option("job", job, "task id (1001) or InstanceID")->required();

    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::ParseError& e)
    {
        int rc = app.exit(e);
        return rc == 0 ? kOk : kUsage;
    }
    if (local)
        url.clear();
    else if (url.empty())
    {
        std::cerr << "velkjobs: no server given: use --url http://user:password@host:port or --local\n";
        return kUsage;
    }

    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);

    const std::string where = local ? std::string("the local socket") : url;
    CIMClient client;
    try
    {
        Connection::open(client, url, timeoutMs);
    }
    catch (const UsageError& e)
    {
        std::cerr << "velkjobs: " << e.what() << "\n";
        return kUsage;
    }
    catch (const Exception& e)
    {
        std::cerr << "velkjobs: cannot connect to " << where << ": " << text(e.getMessage()) << "\n";
        return kUnreachable;
    }

    JobsClient jobs(client);
    try
    {
        if (*list)
        {
            std::cout << JobsView::table(jobs.listJobs());
        }
        else if (*watch)
        {
            return indications ? runIndicationWatch(client, jobs, listen, frames)
                               : runWatch(jobs, interval, frames);
        }
        else if (*show)
        {
            std::cout << JobsView::describe(jobs.getJob(job));
            try
            {
                std::cout << "\n" << JobsView::describe(jobs.getMethodResult(job));
            }
            catch (const CIMException& e)
            {
                std::cout << "\n(no method result: " << text(e.getMessage()) << ")\n";
            }
        }
        else if (*cancel)
        {
            Uint32 rc = jobs.cancel(job);
            if (rc != 0 && rc != 4096)
            {
                std::cerr << "velkjobs: job " << job << " was not cancelled: RequestStateChange answered "
                          << rc << "\n";
                return kMethodFailed;
            }
            std::cout << "job " << job << ": termination "
                      << (rc == 4096 ? "started" : "done") << " (RequestStateChange answered " << rc
                      << ")\n";
        }
        else if (*del)
        {
            jobs.remove(job);
            std::cout << "job " << job << " deleted\n";
        }
        else if (*error)
        {
            CIMInstance err;
            Uint32 rc = jobs.getError(job, err);
            if (rc != 0)
            {
                std::cerr << "velkjobs: GetError on job " << job << " answered " << rc << "\n";
                return kMethodFailed;
            }
            if (err.isUninitialized())
                std::cout << "job " << job << " has no error\n";
            else
                std::cout << JobsView::describe(err);
        }
    }
    catch (const CIMException& e)
    {
        std::cerr << "velkjobs: " << text(e.getMessage()) << "\n";
        return e.getCode() == CIM_ERR_NOT_FOUND ? kNotFound : kCimError;
    }
    catch (const CannotConnectException& e)
    {
        std::cerr << "velkjobs: lost the connection to " << where << ": " << text(e.getMessage()) << "\n";
        return kUnreachable;
    }
    catch (const ConnectionTimeoutException&)
    {
        std::cerr << "velkjobs: " << where << " did not answer in time\n";
        return kUnreachable;
    }
    catch (const Exception& e)
    {
        std::cerr << "velkjobs: " << text(e.getMessage()) << "\n";
        return kCimError;
    }
    client.disconnect();
    return kOk;
}
