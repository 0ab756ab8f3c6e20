/*
 * Forks a child for each job, up to a limit at once, and gathers what the children write. A child
 * runs its job, dumps the JSON to a file named after the job's index in a temporary folder, and
 * exits. The parent waits for a child to end, maps its pid back to the index and parses that file
 * into the matching result slot. The folder is removed once the loop ends.
 */
#include "Jobs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace balance {

// mkdtemp overwrites the X's in place, so the pattern must be a writable string; on failure the
// result is empty.
std::string makeTempDir(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

void removeTree(const std::string& path) {
    if (path.empty()) {
        return;
    }
    std::error_code ignored;
    // The error_code overload reports a failed removal through its argument, so cleanup does not
    // throw for it.
    std::filesystem::remove_all(path, ignored);
}

std::vector<nlohmann::json> runJobs(const std::vector<Job>& jobs, int parallel) {
    std::vector<nlohmann::json> results(jobs.size());
    const std::string dir = makeTempDir("runa-jobs");
    if (dir.empty()) {
        for (auto& r : results) {
            r = {{"failed", "no folder for the jobs' results"}};
        }
        return results;
    }
    parallel = parallel < 1 ? 1 : parallel;
    std::map<pid_t, std::size_t> running;
    std::size_t next = 0;
    const auto collect = [&](pid_t pid, int status) {
        const std::size_t index = running[pid];
        running.erase(pid);
        const std::string file = dir + "/" + std::to_string(index) + ".json";
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        // A file counts only after exit code 0. A child killed by signal 9 is reported as status
        // 137 (128 + 9).
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !in) {
            results[index] = {
                {"failed", "the job's process ended with status " +
                               std::to_string(WIFEXITED(status) ? WEXITSTATUS(status)
                                                                : 128 + WTERMSIG(status))}};
            return;
        }
        try {
            results[index] = nlohmann::json::parse(text.str());
        } catch (const std::exception& e) {
            results[index] = {{"failed", std::string("unreadable result: ") + e.what()}};
        }
    };
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
            // Text still buffered at the fork would be copied into the child and printed twice.
            std::fflush(stdout);
            std::fflush(stderr);
            const pid_t pid = fork();
            if (pid < 0) {
                results[next] = {{"failed", "could not start a process"}};
                ++next;
                continue;
            }
            if (pid == 0) {
                int code = 0;
                try {
                    const nlohmann::json out = jobs[next]();
                    std::ofstream file(dir + "/" + std::to_string(next) + ".json");
                    // The stream closes at the end of this block, so the data reaches the file
                    // before _exit.
                    file << out.dump();
                    code = file ? 0 : 1;
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "runa-balance: a job failed: %s\n", e.what());
                    code = 1;
                }
                std::fflush(stdout);
                std::fflush(stderr);
                // No destructors of the parent's state in the child: it only reports.
                _exit(code);
            }
            running[pid] = next++;
        }
        int status = 0;
        const pid_t done = waitpid(-1, &status, 0);
        if (done > 0 && running.count(done) != 0) {
            collect(done, status);
        } else if (done < 0) {
            // No child is left to wait for, for example when the last forks failed.
            break;
        }
    }
    removeTree(dir);
    return results;
}

}  // namespace balance
