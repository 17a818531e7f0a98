#include "engine/platform/Http.h"

#include "engine/core/Log.h"
#include "engine/core/MainQueue.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace eng {
namespace {

constexpr const char* kTag = "http";

struct Sink {
    std::string body;
    std::size_t cap = 0;
    bool overflowed = false;
    const std::atomic<bool>* cancel = nullptr;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->body.size() + n > sink->cap) {
        sink->overflowed = true;
        return 0; // curl fails the transfer with CURLE_WRITE_ERROR
    }
    sink->body.append(data, n);
    return n;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Non-zero aborts: shutdown must not wait out a slow server.
    const auto* sink = static_cast<const Sink*>(user);
    return sink->cancel->load() ? 1 : 0;
}

struct CurlSlist {
    curl_slist* list = nullptr;
    ~CurlSlist() { curl_slist_free_all(list); }
};

} // namespace

struct HttpClient::Impl {
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<HttpRequest> queue;
    std::thread worker;
    std::atomic<bool> stopping{false};
    HttpLimits limits;
    std::size_t inFlight = 0; // main thread only
    // Completions check it, so an answer arriving after shutdown (or for a
    // client torn down) is dropped instead of run.
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(true);

    void ensureWorker() {
        if (worker.joinable()) return;
        stopping = false;
        worker = std::thread([this] { run(); });
    }

    void run() {
        CURL* curl = curl_easy_init();
        for (;;) {
            HttpRequest request;
            HttpLimits lim;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                if (stopping) break;
                request = std::move(queue.front());
                queue.pop_front();
                lim = limits;
            }
            HttpResponse response = curl ? transfer(curl, request, lim)
                                         : HttpResponse{false, 0, {}, "curl_easy_init failed"};
            if (!response.succeeded) {
                log::verbose(kTag, std::string(request.method == HttpRequest::Method::Post ? "POST " : "GET ") +
                                     request.url + " failed: " + response.error);
            }
            MainQueue::shared().post(
                [this, token = open, done = std::move(request.onDone), response = std::move(response)] {
                    if (!token->load()) return;
                    --inFlight;
                    if (done) done(response);
                });
        }
        if (curl) curl_easy_cleanup(curl);
    }

    HttpResponse transfer(CURL* curl, const HttpRequest& request, const HttpLimits& lim) {
        curl_easy_reset(curl);
        Sink sink;
        sink.cap = lim.maxBodyBytes;
        sink.cancel = &stopping;
        char errorText[CURL_ERROR_SIZE] = {};
        CurlSlist headers;
        for (const auto& h : request.headers) headers.list = curl_slist_append(headers.list, h.c_str());

        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // signals and threads do not mix
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, lim.connectTimeoutMs);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, lim.totalTimeoutMs);
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(lim.maxBodyBytes));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        if (headers.list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
        if (request.method == HttpRequest::Method::Post) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }

        const CURLcode rc = curl_easy_perform(curl);
        HttpResponse response;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.statusCode);
        if (rc == CURLE_OK) {
            response.succeeded = true;
            response.body = std::move(sink.body);
        } else if (sink.overflowed || rc == CURLE_FILESIZE_EXCEEDED) {
            response.error = "the answer is larger than " + std::to_string(lim.maxBodyBytes) + " bytes";
        } else {
            response.error = errorText[0] ? errorText : curl_easy_strerror(rc);
            // What arrived before a cut is kept: a caller may still show it.
            response.body = std::move(sink.body);
        }
        return response;
    }

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            queue.clear();
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
        open->store(false);
        open = std::make_shared<std::atomic<bool>>(true);
        inFlight = 0;
    }
};

HttpClient& HttpClient::shared() {
    static HttpClient client;
    return client;
}

namespace {
// The client is a process-wide singleton; its state lives as long. Made
// inside the client's constructor, it is destroyed after the client, whose
// destructor joins the worker first.
HttpClient::Impl& implStorage() {
    static HttpClient::Impl impl;
    return impl;
}
} // namespace

HttpClient::HttpClient() : impl_(nullptr) {
    // The queue is made first so it outlives the worker that posts to it.
    MainQueue::shared();
    impl_ = &implStorage();
}

HttpClient::~HttpClient() { impl_->stop(); }

void HttpClient::setLimits(HttpLimits limits) {
    std::lock_guard lock(impl_->mutex);
    impl_->limits = limits;
}

HttpLimits HttpClient::limits() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->limits;
}

void HttpClient::send(HttpRequest request) {
    // curl's global set-up (TLS libraries and all) on the main thread before
    // the first transfer, which is where curl wants it; a game that never
    // asks the highscore service never pays for it.
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)curlReady;
    ++impl_->inFlight;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->queue.push_back(std::move(request));
        impl_->ensureWorker();
    }
    impl_->wake.notify_one();
}

std::size_t HttpClient::inFlight() const { return impl_->inFlight; }

void HttpClient::shutdown() { impl_->stop(); }

std::string HttpClient::percentEncode(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xf]);
        }
    }
    return out;
}

} // namespace eng
