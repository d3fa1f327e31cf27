#pragma once
// The development collector (tools/access-collector.py) as a child process on a free loopback
// port, for tests that post real reports to it.

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cupfall::testing {

/// How to start the collector: its `--answer` and any further `serve` options.
struct CollectorOptions {
  std::string answer = "ok";
  std::vector<std::string> args;  ///< e.g. {"--read-timeout", "1"}
};

class Collector {
 public:
  /// Starts the collector with `--answer answer` and waits until it listens.
  explicit Collector(const std::string& answer = "ok") : Collector(CollectorOptions{answer, {}}) {}
  /// Starts the collector with `options` and waits until it listens; its stderr goes to a file.
  explicit Collector(const CollectorOptions& options) {
    static int serial = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("cupfall-collector-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
    db_ = (dir_ / "reports.sqlite").string();
    std::string script = std::string(CUPFALL_SOURCE_DIR) + "/tools/access-collector.py";
    std::vector<std::string> argv = {"python3", script, "serve",    "--db",        db_,
                                     "--port",  "0",    "--answer", options.answer};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    std::vector<char*> cargs;  // made before the fork: the child only calls what is safe there
    for (auto& a : argv)
      cargs.push_back(a.data());
    cargs.push_back(nullptr);
    std::string errFile = (dir_ / "stderr.txt").string();
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, STDERR_FILENO);
      execvp("python3", cargs.data());
      _exit(127);
    }
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char line[512] = {};
    if (!in || !std::fgets(line, sizeof line, in)) stopAndThrow("collector did not start: ", in);
    std::string text = line;
    auto at = text.find("http://");
    if (at == std::string::npos) stopAndThrow("collector said: " + text, in);
    url_ = text.substr(at, text.find_last_not_of("\r\n") + 1 - at);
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
  /// What `list` or `attempts` prints, as it prints it.
  std::string dumpText(const char* what) const {
    std::string command = "python3 '" + std::string(CUPFALL_SOURCE_DIR) +
                          "/tools/access-collector.py' " + what + " --db '" + db_ + "'";
    std::string text;
    FILE* p = popen(command.c_str(), "r");
    char chunk[4096];
    for (std::size_t n; p && (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;)
      text.append(chunk, n);
    if (p) pclose(p);
    return text;
  }
  /// Everything the collector wrote to stderr so far.
  std::string log() const {
    std::ifstream in(dir_ / "stderr.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  /// The port it listens on.
  int port() const { return std::stoi(url_.substr(url_.rfind(':') + 1)); }

 private:
  [[noreturn]] void stopAndThrow(const std::string& what, FILE* in) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    if (in) std::fclose(in);
    throw std::runtime_error(what + log());
  }
  std::vector<nlohmann::json> dump(const char* what) const {
    std::vector<nlohmann::json> rows;
    std::istringstream lines(dumpText(what));
    for (std::string line; std::getline(lines, line);)
      rows.push_back(nlohmann::json::parse(line));
    return rows;
  }

  std::filesystem::path dir_;
  std::string db_;
  std::string url_;
  pid_t pid_ = -1;
  FILE* stdout_ = nullptr;
};

}  // namespace cupfall::testing
