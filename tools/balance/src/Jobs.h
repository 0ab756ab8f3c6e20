#pragma once
// Jobs in child processes. The game keeps process-wide state (hearts, menus already shown, the
// armature loader's thread) that a new session does not reset, so every session of the tools
// runs in a process of its own, forked from a parent that never starts one. A job's result is
// JSON, handed back through a file; results come back in the order the jobs were given,
// whatever order they finish in, so a report does not depend on how many ran at once.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace balance {

using Job = std::function<nlohmann::json()>;

// Runs `jobs`, at most `parallel` at a time; a job that crashed or could not start gives a
// JSON object {"failed": "..."}.
std::vector<nlohmann::json> runJobs(const std::vector<Job>& jobs, int parallel);

// A new folder under $TMPDIR (or /tmp); "" when none could be made.
std::string makeTempDir(const std::string& prefix);
void removeTree(const std::string& path);

}  // namespace balance
