/*
 * Turns each posted form into a blocking libcurl transfer away from the caller's thread. postForm
 * puts a shared job in the queue under the mutex and wakes the worker; workLoop takes it out,
 * perform fills in a response, and both travel to the main thread in one closure that calls the
 * handler. Ending a token only sets a flag on its job, while stopping_ ends the whole loop,
 * including a transfer under way.
 */
#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>

namespace cf {

// Shared by the queue, the worker and the posted closure. The flag is atomic because the token's
// holder sets it while the worker may be reading it.
struct HttpClient::Job {
  HttpRequest request;
  Completion done;
  std::atomic<bool> cancelled{false};
};

namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isWebUrl(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// Where the body goes: kept up to `limit` bytes. Past it the transfer stops, so a huge answer
// costs neither memory nor the time to read it.
struct BodySink {
  std::string* body;
  std::size_t limit;
  bool cut = false;
};

// With a limit of 10, 8 bytes kept and 5 arriving, room is 2: two bytes are added and the transfer
// stops. A body of exactly 10 is not cut. The inner min keeps the unsigned subtraction from
// wrapping.
size_t appendBody(char* data, size_t size, size_t count, void* out) {
  auto* sink = static_cast<BodySink*>(out);
  std::size_t bytes = size * count;
  std::size_t room = sink->limit - std::min(sink->limit, sink->body->size());
  sink->body->append(data, std::min(bytes, room));
  if (bytes <= room) return bytes;
  sink->cut = true;
  return 0;  // fewer bytes than given: the transfer stops
}

// The timeout in whole milliseconds, at least 1 (0 would mean no timeout at all) and at most a
// day; a value that is not a number gets the default.
long timeoutMilliseconds(double seconds) {
  constexpr double kDay = 86'400'000;
  if (!std::isfinite(seconds)) return 10'000;
  // 0.0004 s rounds to 0 ms and is raised to 1.
  return static_cast<long>(std::clamp(std::round(seconds * 1000), 1.0, kDay));
}

// A nonzero result makes curl abort the transfer.
int abortWhenStopping(void* stopping, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(stopping)->load() ? 1 : 0;
}

}  // namespace

HttpClient::HttpClient(MainThreadQueue& mainThread) : mainThread_(mainThread) {
  initCurlOnce();
  worker_ = std::thread([this] { workLoop(); });
}

HttpClient::~HttpClient() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex although atomic: otherwise the worker could find nothing to do, miss the
    // notify and then sleep forever, hanging the join.
    stopping_ = true;
    for (auto& job : jobs_)
      job->cancelled = true;
    jobs_.clear();
  }
  wake_.notify_all();
  worker_.join();
}

Subscription HttpClient::postForm(HttpRequest request, Completion done) {
  auto job = std::make_shared<Job>();
  job->request = std::move(request);
  job->done = std::move(done);
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(job);
  }
  wake_.notify_one();
  // Weak, so a token kept after its job is finished holds no memory and does nothing.
  std::weak_ptr<Job> weak = job;
  return Subscription([weak] {
    if (auto j = weak.lock()) j->cancelled = true;
  });
}

void HttpClient::workLoop() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = jobs_.front();
      jobs_.pop_front();
    }
    if (job->cancelled) continue;
    // Runs without the lock, so postForm never waits for a transfer.
    auto response = std::make_shared<HttpResponse>(perform(job->request));
    if (stopping_) return;
    mainThread_.post([job, response] {
      // Checked again because the token may end during the transfer or while the closure waits in
      // the queue.
      if (!job->cancelled && job->done) job->done(*response);
    });
  }
}

HttpResponse HttpClient::perform(const HttpRequest& request) {
  HttpResponse response;
  if (!isWebUrl(request.url)) {
    response.networkError = true;
    response.errorText = "only http and https addresses are accepted";
    return response;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    response.networkError = true;
    response.errorText = "the HTTP library could not start a request";
    return response;
  }
  // Curl does not copy the POST body, so this string must live until the transfer returns.
  std::string body = encodeForm(request.form);
  curl_slist* headers =
      curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMilliseconds(request.timeoutSeconds));
  BodySink sink{&response.body, request.maxBodyBytes};
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  // Without this curl never calls the progress function, and stopping could not interrupt a
  // transfer.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortWhenStopping);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stopping_);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  ++sent_;
  CURLcode result = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.responseCode);
  response.bodyCut = sink.cut;
  // A body cut short was answered all the same: its status counts.
  bool answered = result == CURLE_OK || (result == CURLE_WRITE_ERROR && sink.cut);
  if (!answered) {
    response.networkError = true;
    response.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
  } else if (response.responseCode < 200 || response.responseCode > 299) {
    response.httpError = true;
    response.errorText = "HTTP status " + std::to_string(response.responseCode);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return response;
}

std::string HttpClient::encodeForm(const std::vector<FormField>& form) {
  // Static, so it may run before any client has initialised curl.
  initCurlOnce();
  std::string out;
  for (const auto& field : form) {
    // Even an empty first field leaves "=", so the next one still gets its separator.
    if (!out.empty()) out += '&';
    char* name = curl_easy_escape(nullptr, field.name.data(), static_cast<int>(field.name.size()));
    char* value =
        curl_easy_escape(nullptr, field.value.data(), static_cast<int>(field.value.size()));
    out += std::string(name ? name : "") + "=" + (value ? value : "");
    curl_free(name);
    curl_free(value);
  }
  return out;
}

}  // namespace cf
