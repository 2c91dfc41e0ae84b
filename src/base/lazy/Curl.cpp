// libcurl, opened on the first transfer.
#include "base/LazyLibrary.h"

#include <curl/curl.h>

#include <cstdarg>

namespace {
KorvaneFunctions::LazyLibrary& curlLibrary() {
    static KorvaneFunctions::LazyLibrary curl(QV_SONAME_CURL);
    return curl;
}
}  // namespace

CURLcode curl_global_init(long flags) {
    QV_LAZY_REAL(curlLibrary(), curl_global_init);
    return real(flags);
}

CURL* curl_easy_init() {
    QV_LAZY_REAL(curlLibrary(), curl_easy_init);
    return real();
}

// The one argument after the option is read as the type the option's range
// says it has, and passed on as that type.
CURLcode(curl_easy_setopt)(CURL* curl, CURLoption option, ...) {
    QV_LAZY_REAL(curlLibrary(), curl_easy_setopt);
    va_list args;
    va_start(args, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT) code = real(curl, option, va_arg(args, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) code = real(curl, option, va_arg(args, curl_off_t));
    else code = real(curl, option, va_arg(args, void*));
    va_end(args);
    return code;
}

// Every piece of information is written through a pointer.
CURLcode(curl_easy_getinfo)(CURL* curl, CURLINFO info, ...) {
    QV_LAZY_REAL(curlLibrary(), curl_easy_getinfo);
    va_list args;
    va_start(args, info);
    const CURLcode code = real(curl, info, va_arg(args, void*));
    va_end(args);
    return code;
}

CURLcode curl_easy_perform(CURL* curl) {
    QV_LAZY_REAL(curlLibrary(), curl_easy_perform);
    return real(curl);
}

void curl_easy_cleanup(CURL* curl) {
    QV_LAZY_REAL(curlLibrary(), curl_easy_cleanup);
    real(curl);
}

const char* curl_easy_strerror(CURLcode code) {
    QV_LAZY_REAL(curlLibrary(), curl_easy_strerror);
    return real(code);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    QV_LAZY_REAL(curlLibrary(), curl_slist_append);
    return real(list, text);
}

void curl_slist_free_all(curl_slist* list) {
    QV_LAZY_REAL(curlLibrary(), curl_slist_free_all);
    real(list);
}
