// Usage: orvanta-process-time RUNS PROGRAM [ARGS...] -- FLOOR [ARGS...]
// Starts the program and the floor in turn RUNS times each (after one warm-up start of
// each), with standard output and error on /dev/null, and prints the median wall time from
// the start to the exit of each in microseconds and their ratio.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

double runOnce(std::vector<char*>& argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not exit 0\n", argv[0]);
        std::exit(1);
    }
    return took.count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM [ARGS...] -- FLOOR [ARGS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<char*> program;
    std::vector<char*> floor;
    bool second = false;
    for (int i = 2; i < argc; ++i) {
        if (!second && std::string(argv[i]) == "--") {
            second = true;
            continue;
        }
        (second ? floor : program).push_back(argv[i]);
    }
    program.push_back(nullptr);
    floor.push_back(nullptr);
    runOnce(program);
    runOnce(floor);
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < runs; ++i) {
        a.push_back(runOnce(program));
        b.push_back(runOnce(floor));
    }
    const double ma = median(a);
    const double mb = median(b);
    std::printf("%.0f us %.0f us %.2f\n", ma, mb, ma / mb);
    return 0;
}
