// velkjobs against a running cimhost over a private copy of the demo array.
#include "support/DemoServer.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{

class Velkjobs : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = new e2e::DemoServer();
        server->start();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    static e2e::Result velkjobs(std::vector<std::string> args)
    {
        args.insert(args.begin(), {VELK_BIN_DIR "/velkjobs", "--url", server->url()});
        return e2e::run(args);
    }

    // The table row of one job, or "" when the job is not listed.
    static std::string row(const std::string& table, const std::string& job)
    {
        for (const std::string& line : e2e::lines(table))
            if (line.compare(0, job.size() + 1, job + " ") == 0)
                return line;
        return "";
    }

    static e2e::DemoServer* server;
};

e2e::DemoServer* Velkjobs::server = nullptr;

TEST_F(Velkjobs, ListAndShowPrintJobsWithTheirValues)
{
    e2e::Result r = velkjobs({"list"});
    ASSERT_EQ(0, r.status) << r.out;
    std::vector<std::string> table = e2e::lines(r.out);
    ASSERT_GE(table.size(), 3u);
    EXPECT_EQ(0u, table.front().find("JOB"));
    EXPECT_TRUE(std::regex_match(table.back(), std::regex("[0-9]+ jobs"))) << table.back();
    EXPECT_TRUE(std::regex_search(row(r.out, "1001"),
        std::regex("vol_db01->vol_db01_copy +Running +[0-9]+% +vol_db01 +vol_db01_copy")))
        << row(r.out, "1001");
    EXPECT_TRUE(std::regex_search(row(r.out, "1003"), std::regex("Exception +100%")));
    // Unsupported task types never become jobs.
    EXPECT_EQ(std::to_string(table.size() - 2) + " jobs", table.back());

    e2e::Result show = velkjobs({"show", "1001"});
    ASSERT_EQ(0, show.status) << show.out;
    EXPECT_NE(std::string::npos, show.out.find("VELK_ConcreteJob\n"));
    EXPECT_NE(std::string::npos, show.out.find("  InstanceID = \"KORVANE:task_id:1001\""));
    EXPECT_NE(std::string::npos, show.out.find("  JobState = 4"));
    EXPECT_NE(std::string::npos, show.out.find("VELK_MethodResult\n"));
    EXPECT_NE(std::string::npos, show.out.find("CIM_InstMethodCall"));
    EXPECT_NE(std::string::npos, show.out.find("PreCall = TRUE"));
    EXPECT_NE(std::string::npos, show.out.find("PreCall = FALSE"));
}

TEST_F(Velkjobs, CancelAndDeleteChangeTheArrayOrReportItsRefusal)
{
    e2e::Result r = velkjobs({"cancel", "1004"});
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("RequestStateChange answered 4096")) << r.out;
    EXPECT_TRUE(std::regex_search(row(velkjobs({"list"}).out, "1004"), std::regex("Terminated")));

    e2e::Result ended = velkjobs({"cancel", "1003"});
    EXPECT_EQ(5, ended.status) << ended.out;
    EXPECT_NE(std::string::npos, ended.out.find("was not cancelled")) << ended.out;

    e2e::Result deleted = velkjobs({"delete", "1007"});
    ASSERT_EQ(0, deleted.status) << deleted.out;
    EXPECT_EQ("", row(velkjobs({"list"}).out, "1007"));
    EXPECT_EQ(4, velkjobs({"show", "1007"}).status);

    e2e::Result running = velkjobs({"delete", "1001"});
    EXPECT_EQ(1, running.status);
    EXPECT_NE(std::string::npos,
        running.out.find("Task 1001 is still active and cannot be removed")) << running.out;
}

TEST_F(Velkjobs, ErrorOfAFailedJobOnlyAndWatchForItsFrames)
{
    e2e::Result failed = velkjobs({"error", "1003"});
    ASSERT_EQ(0, failed.status) << failed.out;
    EXPECT_NE(std::string::npos, failed.out.find("CIM_Error\n"));
    EXPECT_NE(std::string::npos, failed.out.find("Message = \"Operation has failed\""));

    e2e::Result running = velkjobs({"error", "1001"});
    EXPECT_EQ(0, running.status);
    EXPECT_EQ("job 1001 has no error\n", running.out);

    e2e::Result r = velkjobs({"watch", "--frames", "2", "--interval", "0.2"});
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("1001 .*\\[#*\\.*\\] +[0-9]+% Running")))
        << r.out;
    const std::regex frameEnd("jobs? running, [0-9]+ finished");
    std::ptrdiff_t frames = std::distance(
        std::sregex_iterator(r.out.begin(), r.out.end(), frameEnd), std::sregex_iterator());
    EXPECT_EQ(2, frames) << r.out;
}

TEST_F(Velkjobs, ConnectionFailuresHaveTheirOwnExitCodes)
{
    e2e::Result local = e2e::run({VELK_BIN_DIR "/velkjobs", "--local", "list"}, "",
        server->clientEnv());
    EXPECT_EQ(0, local.status) << local.out;

    e2e::Result refused = e2e::run({VELK_BIN_DIR "/velkjobs", "--url",
        "http://someone:pw@127.0.0.1:1", "list"});
    EXPECT_EQ(3, refused.status);
    EXPECT_NE(std::string::npos, refused.out.find("cannot connect to")) << refused.out;

    e2e::Result badPassword = e2e::run({VELK_BIN_DIR "/velkjobs", "--url",
        "http://storageadmin:wrong@127.0.0.1:" + std::to_string(server->port()), "list"});
    EXPECT_EQ(1, badPassword.status);
    EXPECT_NE(std::string::npos, badPassword.out.find("401")) << badPassword.out;

    EXPECT_EQ(2, e2e::run({VELK_BIN_DIR "/velkjobs", "list"}).status);
    EXPECT_EQ(2, e2e::run({VELK_BIN_DIR "/velkjobs", "--url", "https://h:1", "list"}).status);
}

} // namespace
