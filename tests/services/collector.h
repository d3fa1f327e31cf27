/*
 * Runs the collector script in a forked child and hands its records to tests as JSON. The
 * constructor makes a temporary directory for the database and blocks until the child prints its
 * address, so url() can be used as soon as construction ends. reports() and attempts() start the
 * script again on the same database file, so they share data with the server only through that
 * file. The destructor stops the child before it deletes the directory.
 */
#pragma once
// The development collector (tools/access-collector.py) as a child process on a free loopback
// port, for tests that post real reports to it.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cupfall::testing {

// Not copyable, because the destructor ends the process and deletes the directory that this object
// owns.
class Collector {
 public:
  /// Starts the collector with `--answer answer` and waits until it listens.
  explicit Collector(const std::string& answer = "ok") {
    // The process id separates test processes, the counter separates collectors within one
    // process.
    static int serial = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("cupfall-collector-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
    db_ = (dir_ / "reports.sqlite").string();
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::string script = std::string(CUPFALL_SOURCE_DIR) + "/tools/access-collector.py";
      // Port 0 lets the system pick a free port, which is why the address has to be read from the
      // child's output.
      execlp("python3", "python3", script.c_str(), "serve", "--db", db_.c_str(), "--port", "0",
             "--answer", answer.c_str(), static_cast<char*>(nullptr));
      // Reached only when execlp fails. _exit skips the exit handlers and stdio buffers copied
      // from the parent.
      _exit(127);
    }
    // With the parent's write end closed, fgets sees end of file if the child dies early instead
    // of waiting forever.
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char line[512] = {};
    if (!in || !std::fgets(line, sizeof line, in))
      throw std::runtime_error("collector did not start");
    std::string text = line;
    auto at = text.find("http://");
    if (at == std::string::npos) throw std::runtime_error("collector said: " + text);
    url_ = text.substr(at, text.find_last_not_of("\r\n") + 1 - at);
    // Kept open for the child's lifetime, since closing the read end would make its later prints
    // fail.
    stdout_ = in;
  }
  ~Collector() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    if (stdout_) std::fclose(stdout_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  /// http://127.0.0.1:PORT/client/access
  const std::string& url() const { return url_; }
  /// The stored reports, oldest first.
  std::vector<nlohmann::json> reports() const { return dump("list"); }
  /// Every request received, oldest first.
  std::vector<nlohmann::json> attempts() const { return dump("attempts"); }

 private:
  std::vector<nlohmann::json> dump(const char* what) const {
    std::string command = "python3 '" + std::string(CUPFALL_SOURCE_DIR) +
                          "/tools/access-collector.py' " + what + " --db '" + db_ + "'";
    std::vector<nlohmann::json> rows;
    FILE* p = popen(command.c_str(), "r");
    char line[4096];
    while (p && std::fgets(line, sizeof line, p))
      rows.push_back(nlohmann::json::parse(line));
    if (p) pclose(p);
    return rows;
  }

  std::filesystem::path dir_;
  std::string db_;
  std::string url_;
  pid_t pid_ = -1;
  FILE* stdout_ = nullptr;
};

}  // namespace cupfall::testing
