// One HTTP POST of an XML document with basic authentication, through libcurl, bounded by
// a time-out and abandoned within 50 ms when the caller's stop flag rises. Blocking: it runs on
// a worker thread, never on the foreground.
#pragma once
#include <atomic>
#include <string>
#include <string_view>

// Whether this program was built with libcurl.
bool HttpPostBuilt();

struct HttpPostResult {
    enum class Outcome { accepted, refused, noAnswer, noNetwork, stopped, notBuilt };
    Outcome outcome = Outcome::notBuilt;
    long status = 0;       // the server's HTTP status (0 without an answer)
    std::string detail;    // libcurl's text of a failure, or the start of a refusal's body
};

// Posts `body` as text/xml to `url` with the user and password (basic authentication).
// accepted: a 2xx answer; refused: any other answer; noAnswer: the time-out passed;
// noNetwork: no connection could be made; stopped: `stop` rose during the transfer.
HttpPostResult HttpPost(const std::string& url, const std::string& user, const std::string& password,
                        std::string_view body, int timeoutSeconds, const std::atomic<bool>& stop);
