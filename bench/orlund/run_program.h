// Runs a program to its end, for the end-to-end benchmarks: its wall time, peak memory and, when
// asked, its processor time (user and system), which a shared machine leaves steadier than wall time.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// False when the program could not be started or did not end with 0. A program named without a
// folder is looked for on PATH; `quiet` sends its output to /dev/null; `env`: its environment
// (this process's unless given).
inline bool RunProgram(const std::vector<std::string>& args, double* seconds, long* peakKb,
                       double* cpuSeconds = nullptr, bool quiet = false, char* const* env = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const bool onPath = args.at(0).find('/') == std::string::npos;
  char* const* envp = env ? env : environ;
  const int spawned = onPath ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp)
                             : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *peakKb = usage.ru_maxrss;
  if (cpuSeconds) {
    const auto at = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    *cpuSeconds = at(usage.ru_utime) + at(usage.ru_stime);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
