// End-to-end test support: run programs, and run cimhost over a private copy
// of the demo array with its own password file, socket and logs.
#ifndef VELK_TESTS_DEMOSERVER_H
#define VELK_TESTS_DEMOSERVER_H

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace e2e
{

struct Result
{
    int status = -1;       // exit status, or -1 when killed by a signal
    std::string out;       // standard output and error, interleaved
};

// Runs a program (no shell) with `input` on its standard input and the extra
// environment entries ("NAME=value") added to ours.
Result run(const std::vector<std::string>& argv, const std::string& input = "",
    const std::vector<std::string>& env = {});

std::string readFile(const std::string& path);
std::vector<std::string> lines(const std::string& text);

class DemoServer
{
public:
    struct Options
    {
        std::vector<std::string> schemaFiles;        // default: schema/root.mof
        std::vector<std::string> registrationDirs;   // default: schema/registration
        std::string stateTemplate;                   // default: demo/array.json
        std::string user = "storageadmin";
        std::string password = "e2e-Pass-4471";
        std::string hostName;                        // empty: the server's default
        // --socket: the server's own socket in its folder, or none (--socket
        // ""); CIMHOST_SOCKET names that socket to the server too unless
        // socketVariable is false (the variable is then removed).
        bool socket = true;
        bool socketVariable = true;
        std::vector<std::string> extraArgs;
        std::string cimhost;                         // default: the cimhost of this build
        std::string moduleDir;                       // default: the modules of this build
        std::string arrayLogLevel = "4";             // VELK_LOG_LEVEL of the array
        std::vector<std::string> environment;        // more "NAME=value" for cimhost
    };

    DemoServer();
    explicit DemoServer(Options options);
    ~DemoServer();                 // stops the server and removes its folder
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Adds a user with the server's password to its password file; throws
    // std::runtime_error when cimhost refuses.
    void addUser(const std::string& user) const;
    // Starts cimhost on a free loopback port; throws std::runtime_error with
    // the server's log when it does not come up.
    void start();
    // SIGTERM, then waits; returns the exit status.
    int stop();
    void kill9();
    bool running() const { return _pid > 0; }

    int port() const { return _port; }
    pid_t pid() const { return _pid; }
    const std::string& dir() const { return _dir; }
    // http://user:password@127.0.0.1:port
    std::string url() const;
    // url() + "/root/velk:" + rest, the form wbemcli takes.
    std::string velkUrl(const std::string& rest) const;
    std::string stateFile() const { return _dir + "/array.json"; }
    std::string eventLog() const { return _dir + "/array.json.events"; }
    std::string arrayLog() const { return _dir + "/array.json.log"; }
    std::string serverLog() const { return _dir + "/cimhost.log"; }
    std::string socketPath() const { return _dir + "/cimhost.socket"; }
    // The environment a client needs for the local socket.
    std::vector<std::string> clientEnv() const;
    const Options& options() const { return _options; }

private:
    Options _options;
    std::string _dir;
    pid_t _pid = -1;
    int _port = 0;
};

} // namespace e2e

#endif
