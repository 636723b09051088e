// Starts a program with pipes on its three standard streams, for process-level tests.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace probe::testing {

class Subprocess {
public:
    // argv[0] is passed as given; program is the file that runs. Environment entries of the
    // form NAME=VALUE are added to this process's environment. With stdinFrom set, standard
    // input is that file instead of a pipe; an empty name leaves it closed.
    Subprocess(const std::string& program, std::vector<std::string> argv,
               std::vector<std::string> environment = {},
               std::optional<std::string> stdinFrom = std::nullopt);
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    void writeStdin(const std::string& bytes);
    void closeStdin();
    // Reads standard output until it holds at least count lines or the time runs out.
    std::vector<std::string> readLines(std::size_t count, std::chrono::milliseconds timeout);
    // The exit status, or absent if the process has not ended within the timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // Everything still unread on both streams, once the process has ended.
    std::string restOfStdout();
    std::string stderrText();
    void kill();

private:
    void pump(std::chrono::milliseconds timeout);

    int pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    std::string outBuffer_;
    std::string errBuffer_;
    std::optional<int> status_;
};

} // namespace probe::testing
