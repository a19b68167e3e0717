// libcurl is loaded when the first web request is made, not when the program starts: it brings a
// TLS stack and a dozen other libraries (about 8 MB of memory and a good part of the start-up
// time) that a run without promo codes, remote settings or analytics never needs. The functions
// the game calls are defined here and forward to the library once it is loaded; without it every
// request fails cleanly ("could not be loaded" in the log, an init failure to the caller).
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <string>
#include <type_traits>

#include "platform/Log.h"

namespace {
struct CurlApi {
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
    bool ok = false;
};

const CurlApi& Lib() {
    // Thread-safe once: requests start on worker threads.
    static const CurlApi api = [] {
        CurlApi a;
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            Debug::LogError(std::string("The web client library (libcurl) could not be loaded: ") + (why ? why : "unknown"));
            return a;
        }
        bool all = true;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            if (!fn) {
                Debug::LogError(std::string("The web client library lacks ") + name);
                all = false;
            }
        };
        get(a.global_init, "curl_global_init");
        get(a.easy_init, "curl_easy_init");
        get(a.easy_setopt, "curl_easy_setopt");
        get(a.easy_perform, "curl_easy_perform");
        get(a.easy_getinfo, "curl_easy_getinfo");
        get(a.easy_cleanup, "curl_easy_cleanup");
        get(a.easy_strerror, "curl_easy_strerror");
        get(a.slist_append, "curl_slist_append");
        get(a.slist_free_all, "curl_slist_free_all");
        a.ok = all;
        return a;
    }();
    return api;
}
}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    const CurlApi& a = Lib();
    return a.ok ? a.global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    const CurlApi& a = Lib();
    return a.ok ? a.easy_init() : nullptr;
}

// One value follows the option; its type comes from the option's range, as in libcurl itself.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    const CurlApi& a = Lib();
    if (!a.ok) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode r;
    if (option < CURLOPTTYPE_OBJECTPOINT) r = a.easy_setopt(curl, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_OFF_T) r = a.easy_setopt(curl, option, va_arg(args, void*));  // data and callbacks
    else if (option < CURLOPTTYPE_BLOB) r = a.easy_setopt(curl, option, va_arg(args, curl_off_t));
    else r = a.easy_setopt(curl, option, va_arg(args, void*));
    va_end(args);
    return r;
}

CURLcode curl_easy_perform(CURL* curl) {
    const CurlApi& a = Lib();
    return a.ok ? a.easy_perform(curl) : CURLE_FAILED_INIT;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    const CurlApi& a = Lib();
    if (!a.ok) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    CURLcode r = a.easy_getinfo(curl, info, va_arg(args, void*));  // always where to put the answer
    va_end(args);
    return r;
}

void curl_easy_cleanup(CURL* curl) {
    const CurlApi& a = Lib();
    if (a.ok) a.easy_cleanup(curl);
}

const char* curl_easy_strerror(CURLcode code) {
    const CurlApi& a = Lib();
    return a.ok ? a.easy_strerror(code) : "the web client library could not be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    const CurlApi& a = Lib();
    return a.ok ? a.slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    const CurlApi& a = Lib();
    if (a.ok) a.slist_free_all(list);
}

}  // extern "C"
