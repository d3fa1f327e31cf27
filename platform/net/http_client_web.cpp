// The browser's HTTP client: the same queue of form POSTs, sent one after another through the
// browser's fetch. The browser runs the request and calls back on the main thread between
// frames; the completion still waits in the main-thread queue for the frame's drain, as on the
// desktop. The browser follows redirects by itself, which the desktop client refuses.

#include <emscripten/em_asm.h>
#include <emscripten/fetch.h>

#include <cstring>

#include "platform/net/http_client.h"

namespace cf {

struct HttpClient::Job {
  HttpRequest request;
  Completion done;
  std::atomic<bool> cancelled{false};
  std::string body;
  std::vector<std::string> headers;
  emscripten_fetch_t* fetch = nullptr;
};

namespace {

// Node (the headless game and the tests) has none of the browser's request machinery.
bool browserCanFetch() {
  // clang-format off
  return EM_ASM_INT({ return typeof XMLHttpRequest !== 'undefined' ? 1 : 0; }) != 0;
  // clang-format on
}

bool isWebUrl(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

/// The request's state while the browser holds it: the client and the job it belongs to.
struct InFlight {
  HttpClient* client;
  std::shared_ptr<void> job;
};

}  // namespace

HttpClient::HttpClient(MainThreadQueue& mainThread) : mainThread_(mainThread) {}

HttpClient::~HttpClient() {
  stopping_ = true;
  for (auto& job : jobs_) {
    job->cancelled = true;
    if (job->fetch) {
      delete static_cast<InFlight*>(job->fetch->userData);
      emscripten_fetch_close(job->fetch);  // aborts it: no callback comes after this
      job->fetch = nullptr;
    }
  }
  jobs_.clear();
}

Subscription HttpClient::postForm(HttpRequest request, Completion done) {
  auto job = std::make_shared<Job>();
  job->request = std::move(request);
  job->done = std::move(done);
  jobs_.push_back(job);
  if (jobs_.size() == 1) workLoop();
  std::weak_ptr<Job> weak = job;
  return Subscription([weak] {
    if (auto j = weak.lock()) j->cancelled = true;
  });
}

// Starts the request at the front of the queue; the browser's callback finishes it and starts
// the next one. A request refused before it reaches the network finishes at once.
void HttpClient::workLoop() {
  while (!jobs_.empty() && !stopping_) {
    std::shared_ptr<Job> job = jobs_.front();
    if (job->cancelled) {
      jobs_.pop_front();
      continue;
    }
    if (!isWebUrl(job->request.url) || !browserCanFetch()) {
      jobs_.pop_front();
      auto response = std::make_shared<HttpResponse>(perform(job->request));
      mainThread_.post([job, response] {
        if (!job->cancelled && job->done) job->done(*response);
      });
      continue;
    }
    job->body = encodeForm(job->request.form);
    job->headers = {"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"};
    std::vector<const char*> headers;
    for (const auto& h : job->headers)
      headers.push_back(h.c_str());
    headers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = headers.data();
    attr.requestData = job->body.data();
    attr.requestDataSize = job->body.size();
    attr.timeoutMSecs = static_cast<unsigned long>(job->request.timeoutSeconds * 1000);
    attr.userData = new InFlight{this, job};
    auto finish = [](emscripten_fetch_t* fetch) {
      auto* inFlight = static_cast<InFlight*>(fetch->userData);
      HttpClient* client = inFlight->client;
      auto job = std::static_pointer_cast<Job>(inFlight->job);
      delete inFlight;
      HttpResponse response;
      response.responseCode = fetch->status;
      if (fetch->data && fetch->numBytes > 0)
        response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
      if (fetch->status == 0) {
        response.networkError = true;
        response.errorText = "no answer from " + job->request.url;
      } else if (fetch->status >= 400) {
        response.httpError = true;
        response.errorText = "HTTP status " + std::to_string(fetch->status);
      }
      job->fetch = nullptr;
      emscripten_fetch_close(fetch);
      client->jobs_.pop_front();
      auto shared = std::make_shared<HttpResponse>(std::move(response));
      client->mainThread_.post([job, shared] {
        if (!job->cancelled && job->done) job->done(*shared);
      });
      client->workLoop();
    };
    attr.onsuccess = finish;
    attr.onerror = finish;
    ++sent_;
    job->fetch = emscripten_fetch(&attr, job->request.url.c_str());
    return;  // one request at a time: the callback starts the next
  }
}

HttpResponse HttpClient::perform(const HttpRequest& request) {
  HttpResponse response;
  response.networkError = true;
  response.errorText = !isWebUrl(request.url) ? "only http and https addresses are accepted"
                                              : "no HTTP requests outside a browser";
  return response;
}

// Letters, digits and "-._~" stay; every other byte is %XX with upper-case digits.
std::string HttpClient::encodeForm(const std::vector<FormField>& form) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto escape = [](const std::string& text, std::string& out) {
    for (unsigned char c : text) {
      bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '.' || c == '_' || c == '~';
      if (plain) {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 0x0f];
      }
    }
  };
  std::string out;
  for (const auto& field : form) {
    if (!out.empty()) out += '&';
    escape(field.name, out);
    out += '=';
    escape(field.value, out);
  }
  return out;
}

}  // namespace cf
