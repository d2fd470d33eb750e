// The POST through libcurl (an easy handle per post: one post every few minutes).
#include "platform/http_post.h"

#ifdef VARNO_HAVE_CURL
#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#endif

#ifndef VARNO_HAVE_CURL
// Two alternative builds of the same pair of functions: without libcurl, every post returns
// notBuilt at once; with it, HttpPost sets up an easy handle, Perform drives it until it finishes
// or `stop` rises, and KeepAnswer gathers the start of the reply. The libcurl code and the HTTP
// status are then mapped to one Outcome, with FirstLine supplying the detail whenever an answer
// came.
bool HttpPostBuilt() { return false; }

HttpPostResult HttpPost(const std::string&, const std::string&, const std::string&, std::string_view, int,
                        const std::atomic<bool>&) {
    return {HttpPostResult::Outcome::notBuilt, 0, "built without libcurl"};
}
#else
bool HttpPostBuilt() { return true; }

// The first 200 bytes of the server's answer: a refusal's reason.
static size_t KeepAnswer(char* data, size_t size, size_t count, void* user) {
    auto* answer = static_cast<std::string*>(user);
    size_t bytes = size * count;
    // The size test also keeps 200 - size from wrapping below zero. With 150 bytes held and 100
    // arriving, 50 are appended.
    if (answer->size() < 200) answer->append(data, std::min(bytes, 200 - answer->size()));
    // The full count is returned even when bytes were dropped, because libcurl takes a smaller
    // number as a write error and fails the transfer.
    return bytes;
}

// The first word of a refusal's body, for the panel; its first line otherwise.
static std::string FirstLine(const std::string& text) {
    // Leading blanks and empty lines are skipped, so "\r\n Bad log\r\nmore" gives "Bad log"; a
    // body of blanks alone gives an empty string.
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    size_t end = text.find_first_of("\r\n", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Runs the transfer, looking at `stop` every 50 ms: a run that ends gives up a post under
// way at once instead of waiting for the time-out.
static CURLcode Perform(CURL* curl, const std::atomic<bool>& stop) {
    CURLM* multi = curl_multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, curl);
    CURLcode code = CURLE_OK;
    for (int running = 1; running > 0;) {
        if (stop) {
            // Borrowed as the mark of a raised `stop`: HttpPost turns this code into
            // Outcome::stopped.
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        // The poll returns early on socket activity, so 50 ms is only the longest gap between two
        // looks at `stop`.
        if (running > 0) curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    int left = 0;
    if (code == CURLE_OK) {
        // The loop ending says only that nothing is running; whether the transfer succeeded is in
        // its DONE message, which must be read before the multi handle is cleaned up.
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE) code = message->data.result;
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return code;
}

HttpPostResult HttpPost(const std::string& url, const std::string& user, const std::string& password,
                        std::string_view body, int timeoutSeconds, const std::atomic<bool>& stop) {
    static std::once_flag initialised;
    // Workers posting for the first time together still run the global set-up once.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    HttpPostResult result;
    CURL* curl = curl_easy_init();
    if (!curl) return {HttpPostResult::Outcome::noNetwork, 0, "libcurl could not start"};
    std::string answer;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps this pointer without copying; the body outlives it because Perform blocks. The
    // explicit size is needed as a string_view need not end in a zero.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // a worker thread: no SIGALRM for DNS
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "VARNO");
    CURLcode code = Perform(curl, stop);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    if (code == CURLE_OK) {
        // Redirects are not followed, so a 302 counts as refused.
        bool good = result.status >= 200 && result.status < 300;
        result.outcome = good ? HttpPostResult::Outcome::accepted : HttpPostResult::Outcome::refused;
        result.detail = FirstLine(answer);
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.outcome = HttpPostResult::Outcome::stopped;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        result.outcome = HttpPostResult::Outcome::noAnswer;
        result.detail = curl_easy_strerror(code);
    } else {
        result.outcome = HttpPostResult::Outcome::noNetwork;
        result.detail = curl_easy_strerror(code);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}
#endif
