#pragma once
// libcurl, loaded when the first transfer is asked for rather than with the
// game: linked, it and the TLS, SSH, LDAP and Kerberos libraries behind it
// are mapped and relocated at start, 6 MB resident, in a game that may
// never send a score. Inside the platform floor only (it includes curl).

#include <curl/curl.h>

#include <memory>
#include <string>

namespace eng {

/// The libcurl functions the HTTP client calls, resolved from the library.
struct CurlLibrary {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    void (*easy_reset)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);

    /// The library the game was built for, loaded and set up once (its
    /// global init included) on the first call; later calls return the
    /// same. Null when it cannot be loaded or set up; `why` then says why
    /// (each call). Main thread: curl's global init wants one thread.
    static const CurlLibrary* shared(std::string& why);
    /// Loads the library `file` names (a soname or a path) without setting it
    /// up, each call anew: null, with `why`, when it is missing or lacks a
    /// function. For tests; the client uses shared().
    static std::unique_ptr<const CurlLibrary> load(const char* file, std::string& why);
};

/// libcurl's soname: the one ABI the headers describe.
inline constexpr const char* kCurlSoname = "libcurl.so.4";

} // namespace eng
