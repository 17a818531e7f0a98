#include "engine/platform/Http.h"

#include "engine/core/Current.h"
#include "engine/core/Log.h"
#include "engine/core/MainQueue.h"
#include "engine/core/Ref.h"
#include "engine/core/WorkerQueue.h"

#include "engine/platform/CurlLibrary.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace eng {
namespace {

constexpr const char* kTag = "http";

// State shared by curl's two callbacks for one transfer; it lives on the stack of transfer(), and
// cancel points at the worker's stop flag.
struct Sink {
    std::string body;
    std::size_t cap = 0;
    bool overflowed = false;
    const std::atomic<bool>* cancel = nullptr;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    // Tested before appending, so the body never exceeds the cap. With a cap of 100 and 90 bytes
    // held, a block of 10 fits, while one of 11 is refused whole.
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
    const CurlLibrary& lib;
    curl_slist* list = nullptr;
    ~CurlSlist() { lib.slist_free_all(list); }
};

} // namespace

struct HttpClient::Impl {
    explicit Impl(MainQueue& mainQueue) : queue(mainQueue) {}

    MainQueue& queue;
    WorkerQueue transfers{1};
    mutable std::mutex mutex; // guards the limits
    HttpLimits limits;
    std::size_t inFlight = 0; // main thread only
    // Completions watch it, so an answer arriving after shutdown (or for a
    // client torn down) is dropped instead of run.
    RefPtr<Lifetime> lifetime = Lifetime::make();

    /// Worker thread: one transfer, its answer handed to the main thread.
    /// `lib` null: the library could not be loaded (`unloaded` says why).
    void transferJob(const CurlLibrary* lib, const std::string& unloaded, HttpRequest& request,
                     WeakPtr<Lifetime> alive, const std::atomic<bool>& stopping) {
        // One handle per worker, kept for its connection cache.
        struct Handle {
            const CurlLibrary* lib = nullptr;
            CURL* curl = nullptr;
            ~Handle() {
                if (curl) lib->easy_cleanup(curl);
            }
        };
        thread_local Handle handle;
        if (lib && !handle.curl) {
            handle.lib = lib;
            handle.curl = lib->easy_init();
        }
        HttpLimits lim;
        {
            std::lock_guard lock(mutex);
            lim = limits;
        }
        HttpResponse response = !lib          ? HttpResponse{false, 0, {}, unloaded}
                                : handle.curl ? transfer(*lib, handle.curl, request, lim, stopping)
                                              : HttpResponse{false, 0, {}, "curl_easy_init failed"};
        if (!response.succeeded) {
            log::verbose(kTag, std::string(request.method == HttpRequest::Method::Post ? "POST " : "GET ") +
                                   request.url + " failed: " + response.error);
        }
        queue.post([this, alive = std::move(alive), done = std::move(request.onDone), response = std::move(response)] {
            if (!alive) return;
            --inFlight;
            if (done) done(response);
        });
    }

    static HttpResponse transfer(const CurlLibrary& lib, CURL* curl, const HttpRequest& request,
                                 const HttpLimits& lim, const std::atomic<bool>& stopping) {
        lib.easy_reset(curl);
        Sink sink;
        sink.cap = lim.maxBodyBytes;
        sink.cancel = &stopping;
        char errorText[CURL_ERROR_SIZE] = {};
        CurlSlist headers{lib};
        for (const auto& h : request.headers) headers.list = lib.slist_append(headers.list, h.c_str());

        lib.easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // signals and threads do not mix
        lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, lim.connectTimeoutMs);
        lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, lim.totalTimeoutMs);
        lib.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(lim.maxBodyBytes));
        lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
        lib.easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
        lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
        lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        if (headers.list) lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
        if (request.method == HttpRequest::Method::Post) {
            lib.easy_setopt(curl, CURLOPT_POST, 1L);
            lib.easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }

        const CURLcode rc = lib.easy_perform(curl);
        HttpResponse response;
        lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.statusCode);
        if (rc == CURLE_OK) {
            response.succeeded = true;
            response.body = std::move(sink.body);
        } else if (sink.overflowed || rc == CURLE_FILESIZE_EXCEEDED) {
            response.error = "the answer is larger than " + std::to_string(lim.maxBodyBytes) + " bytes";
        } else {
            response.error = errorText[0] ? errorText : lib.easy_strerror(rc);
            // What arrived before a cut is kept: a caller may still show it.
            response.body = std::move(sink.body);
        }
        return response;
    }

    void stop() {
        transfers.stop();
        // Dropping the old token invalidates the weak pointers held by earlier requests; their
        // answers will no longer lower the count, hence the reset below.
        lifetime = Lifetime::make();
        inFlight = 0;
    }
};

HttpClient& HttpClient::shared() { return Current<HttpClient>::require("the HTTP client"); }

HttpClient::HttpClient() { impl_ = std::make_unique<Impl>(MainQueue::shared()); }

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
    // libcurl loaded and set up (TLS libraries and all) on the main thread
    // before the first transfer, which is where curl wants its global init;
    // a game that never asks the highscore service never pays for it.
    // Without it the request fails as an unreachable server does.
    std::string unloaded;
    const CurlLibrary* lib = CurlLibrary::shared(unloaded);
    if (!lib) log::error(kTag, unloaded);
    ++impl_->inFlight;
    impl_->transfers.push(
        [impl = impl_.get(), lib, unloaded = std::move(unloaded), request = std::move(request),
         alive = WeakPtr<Lifetime>(impl_->lifetime.get())](const std::atomic<bool>& stopping) mutable {
            impl->transferJob(lib, unloaded, request, std::move(alive), stopping);
        });
}

std::size_t HttpClient::inFlight() const { return impl_->inFlight; }

void HttpClient::shutdown() { impl_->stop(); }

// Works byte by byte, so a space becomes %20 and a two-byte UTF-8 letter becomes two escapes.
std::string HttpClient::percentEncode(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (const char ch : value) {
        // Unsigned, because a negative char would index outside the hex table.
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // High half first: '/' is 0x2F and gives %2F.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xf]);
        }
    }
    return out;
}

} // namespace eng
