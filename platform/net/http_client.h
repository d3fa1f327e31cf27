#pragma once
// HTTP client: POST of URL-encoded forms. Requests run one after another on a worker thread;
// each completion is handed to the main thread through the world's main-thread queue, so the
// caller's handler runs inside the frame like every other callback. Only http and https URLs
// are accepted; redirects are not followed, so only a 2xx answer is a success. An answer's body
// is read up to a bound and the rest is left unread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/main_thread_queue.h"
#include "platform/core/subscription.h"

namespace cf {

/// One field of a form, sent in the order given.
struct FormField {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string url;                       ///< http:// or https:// only
  std::vector<FormField> form;           ///< the body, application/x-www-form-urlencoded, UTF-8
  double timeoutSeconds = 10;            ///< whole request, connection included; at least 1 ms
  std::size_t maxBodyBytes = 64 * 1024;  ///< the answer's body is kept up to this, then not read
};

struct HttpResponse {
  bool networkError = false;  ///< no answer: refused, dropped, timed out, bad URL
  bool httpError = false;     ///< answered with a status outside 200-299 (a redirect too)
  long responseCode = 0;      ///< the HTTP status; 0 without an answer
  std::string body;           ///< at most the request's maxBodyBytes
  bool bodyCut = false;       ///< the body was longer and the rest was not read
  std::string errorText;      ///< what went wrong, for logs; empty on success
};

class HttpClient {
 public:
  using Completion = std::function<void(const HttpResponse&)>;

  /// Completions are posted to `mainThread`, which must outlive the client's requests.
  explicit HttpClient(MainThreadQueue& mainThread);
  /// Aborts the request in flight, drops queued ones (their handlers never run), joins the worker.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  /// Queues a POST of `request.form`; `done` runs on the main thread unless the returned token
  /// ended first.
  [[nodiscard]] Subscription postForm(HttpRequest request, Completion done);
  /// Requests handed to the network so far (tests count attempts with it).
  int requestsSent() const { return sent_.load(); }

  /// The form as a URL-encoded body ("a=1&b=x%20y").
  static std::string encodeForm(const std::vector<FormField>& form);

 private:
  struct Job;
  void workLoop();
  HttpResponse perform(const HttpRequest& request);

  MainThreadQueue& mainThread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> jobs_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> sent_{0};
  std::thread worker_;
};

}  // namespace cf
