/*
 * POSTs forms through libcurl on one worker thread, in the order they were queued. postForm puts a
 * shared Job at the back of jobs_ under mutex_ and wakes workLoop, which takes it off, runs
 * perform without holding the lock and posts the completion to the main-thread queue. A job's
 * cancelled flag is read before sending and again on the main thread, so ending the token silences
 * the handler but does not stop a transfer under way; stopping_ does that.
 */
#include "platform/net/http_client.h"

#include <curl/curl.h>

namespace cf {

// Shared by the queue, the worker and the posted completion. The caller's token holds it weakly,
// so a token kept for long does not keep a finished job alive.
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

// libcurl takes a return value other than the number of bytes offered as a write error and fails
// the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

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
    // stopping_ changes under the mutex so that the worker cannot miss the wake between testing
    // its condition and falling asleep, which would leave join waiting for ever.
    std::lock_guard lock(mutex_);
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
    auto response = std::make_shared<HttpResponse>(perform(job->request));
    // Tested again after the transfer, or a request aborted by the destructor would still post its
    // handler.
    if (stopping_) return;
    mainThread_.post([job, response] {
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
  // libcurl keeps a pointer to the body, not a copy, so this string must live until
  // curl_easy_perform returns, as must the header list.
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
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
  // The progress function is called only while NOPROGRESS is off, and without it the destructor
  // would wait for the whole transfer.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortWhenStopping);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stopping_);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  ++sent_;
  CURLcode result = curl_easy_perform(curl);
  // Read even after a failure: a connection lost halfway through the body can leave a status of
  // 200 beside networkError. An unfollowed redirect such as 302 sets neither error flag.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.responseCode);
  if (result != CURLE_OK) {
    response.networkError = true;
    response.errorText = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
  } else if (response.responseCode >= 400) {
    response.httpError = true;
    response.errorText = "HTTP status " + std::to_string(response.responseCode);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return response;
}

std::string HttpClient::encodeForm(const std::vector<FormField>& form) {
  initCurlOnce();
  std::string out;
  for (const auto& field : form) {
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
