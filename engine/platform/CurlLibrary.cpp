/*
 * Binds libcurl at run time: load() opens the shared library and fills a table of function
 * pointers, and shared() does that once, runs curl's global set-up and keeps the result for the
 * process. A failure is kept as well, so later shared() calls report the same reason and do not
 * try again. Callers get either a table with its functions all resolved or null with a reason.
 */
#include "engine/platform/CurlLibrary.h"

#include <dlfcn.h>

#include <new>

namespace eng {

namespace {

template <class F> bool resolve(void* handle, const char* name, F& out, std::string& why) {
    // dlsym gives an object pointer; POSIX guarantees it converts to a function's.
    out = reinterpret_cast<F>(dlsym(handle, name));
    // `why` is written only on failure, so after a run of lookups it names the one that failed.
    if (!out) why = std::string("libcurl lacks ") + name;
    return out != nullptr;
}

} // namespace

std::unique_ptr<const CurlLibrary> CurlLibrary::load(const char* file, std::string& why) {
    // RTLD_NOW makes an unresolved dependency fail here, not in the middle of a transfer;
    // RTLD_LOCAL keeps curl's symbols from serving libraries loaded later.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        why = std::string("cannot load ") + file + (error ? std::string(": ") + error : std::string());
        return nullptr;
    }
    std::unique_ptr<CurlLibrary> lib(new (std::nothrow) CurlLibrary{});
    bool ok = lib != nullptr;
    // Each step runs only while `ok` holds: a null table is never dereferenced, and the first
    // missing function ends the search.
    ok = ok && resolve(handle, "curl_global_init", lib->global_init, why);
    ok = ok && resolve(handle, "curl_easy_init", lib->easy_init, why);
    ok = ok && resolve(handle, "curl_easy_cleanup", lib->easy_cleanup, why);
    ok = ok && resolve(handle, "curl_easy_reset", lib->easy_reset, why);
    ok = ok && resolve(handle, "curl_easy_setopt", lib->easy_setopt, why);
    ok = ok && resolve(handle, "curl_easy_perform", lib->easy_perform, why);
    ok = ok && resolve(handle, "curl_easy_getinfo", lib->easy_getinfo, why);
    ok = ok && resolve(handle, "curl_easy_strerror", lib->easy_strerror, why);
    ok = ok && resolve(handle, "curl_slist_append", lib->slist_append, why);
    ok = ok && resolve(handle, "curl_slist_free_all", lib->slist_free_all, why);
    if (!ok) {
        if (!lib) why = "out of memory";
        dlclose(handle);
        return nullptr;
    }
    // The library stays loaded for the process's life (never dlclosed), as
    // a linked one would: transfer threads hold handles until they end.
    return lib;
}

const CurlLibrary* CurlLibrary::shared(std::string& why) {
    static std::string failure;
    // `failure` is declared first because this initialiser, which runs once, writes to it.
    static const std::unique_ptr<const CurlLibrary> library = [] {
        std::unique_ptr<const CurlLibrary> lib = load(kCurlSoname, failure);
        if (lib && lib->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            failure = "libcurl's global set-up failed";
            lib.reset();
        }
        return lib;
    }();
    if (!library) why = failure;
    return library.get();
}

} // namespace eng
